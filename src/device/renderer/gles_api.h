/*
 * Builds the renderer's GL ES and EGL interface from two macro lists, so that one row yields a
 * typed pointer in SPGLESEntryPoints, an inline function of the same name and, in the loader, its
 * lookup and fallback. A call such as glClear(mask) runs through the inline function to
 * g_gles.glClear and from there into the loaded library or the fallback. The pointers start as
 * null, so loadGLESLibrary has to return 1 before the first call. Beside this stand a reader for
 * one user setting and the constants passed to those functions.
 */
#pragma once

// OpenGL ES 1.x (common profile) and EGL 1.x as the renderer sees them. Neither library is linked: the loader binds
// every entry point by name at start-up, and the forwarding functions below carry the standard names and types, so
// drawing code reads like ordinary GL code. A name that the loaded library lacks is bound to a fallback that reports it
// once on the debugger output and answers zero.

#include <cstdint>

namespace device {

using GLenum = std::uint32_t;
using GLboolean = std::uint8_t;
using GLbitfield = std::uint32_t;
using GLint = std::int32_t;
using GLsizei = std::int32_t;
using GLuint = std::uint32_t;
using GLushort = std::uint16_t;
using GLubyte = std::uint8_t;
using GLfloat = float;
using GLclampf = float;
using GLfixed = std::int32_t;
using GLclampx = std::int32_t;
using GLvoid = void;

using EGLBoolean = std::uint32_t;
using EGLint = std::int32_t;
using EGLDisplay = void*;
using EGLConfig = void*;
using EGLSurface = void*;
using EGLContext = void*;
using NativeDisplayType = void*;
using NativeWindowType = void*;
using NativePixmapType = void*;
using EGLProc = void (*)();

// Each row is X(return type, name, parameters, arguments). Both lists keep their parentheses, so
// their commas stay inside one macro argument and the text can be pasted right behind a name. The
// arguments repeat the parameter names in the same order, because the forwarding call is made from
// them: glAlphaFunc is declared with (GLenum func, GLclampf ref) and forwards (func, ref). A new
// entry point needs just a row here; pointer, function, name string and binding follow from it.
#define WENDAR_GLES_ENTRY_POINTS(X)                                                                                    \
    X(void, glActiveTexture, (GLenum texture), (texture))                                                              \
    X(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                                     \
    X(void, glAlphaFuncx, (GLenum func, GLclampx ref), (func, ref))                                                    \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                                         \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                         \
    X(void, glClear, (GLbitfield mask), (mask))                                                                        \
    X(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha))    \
    X(void, glClearColorx, (GLclampx red, GLclampx green, GLclampx blue, GLclampx alpha), (red, green, blue, alpha))   \
    X(void, glClearDepthf, (GLclampf depth), (depth))                                                                  \
    X(void, glClearDepthx, (GLclampx depth), (depth))                                                                  \
    X(void, glClearStencil, (GLint s), (s))                                                                            \
    X(void, glClientActiveTexture, (GLenum texture), (texture))                                                        \
    X(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))           \
    X(void, glColor4x, (GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha), (red, green, blue, alpha))           \
    X(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),                          \
      (size, type, stride, pointer))                                                                                   \
    X(void, glCompressedTexImage2D,                                                                                    \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,                 \
       GLsizei imageSize, const GLvoid* data),                                                                         \
      (target, level, internalformat, width, height, border, imageSize, data))                                         \
    X(void, glCompressedTexSubImage2D,                                                                                 \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLsizei imageSize, const GLvoid* data),                                                                         \
      (target, level, xoffset, yoffset, width, height, format, imageSize, data))                                       \
    X(void, glCopyTexImage2D,                                                                                          \
      (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height,             \
       GLint border),                                                                                                  \
      (target, level, internalformat, x, y, width, height, border))                                                    \
    X(void, glCopyTexSubImage2D,                                                                                       \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height),     \
      (target, level, xoffset, yoffset, x, y, width, height))                                                          \
    X(void, glCullFace, (GLenum mode), (mode))                                                                         \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                                      \
    X(void, glDepthFunc, (GLenum func), (func))                                                                        \
    X(void, glDepthMask, (GLboolean flag), (flag))                                                                     \
    X(void, glDepthRangef, (GLclampf zNear, GLclampf zFar), (zNear, zFar))                                             \
    X(void, glDepthRangex, (GLclampx zNear, GLclampx zFar), (zNear, zFar))                                             \
    X(void, glDisable, (GLenum cap), (cap))                                                                            \
    X(void, glDisableClientState, (GLenum array), (array))                                                             \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                             \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),                          \
      (mode, count, type, indices))                                                                                    \
    X(void, glEnable, (GLenum cap), (cap))                                                                             \
    X(void, glEnableClientState, (GLenum array), (array))                                                              \
    X(void, glFinish, (), ())                                                                                          \
    X(void, glFlush, (), ())                                                                                           \
    X(void, glFogf, (GLenum pname, GLfloat param), (pname, param))                                                     \
    X(void, glFogfv, (GLenum pname, const GLfloat* params), (pname, params))                                           \
    X(void, glFogx, (GLenum pname, GLfixed param), (pname, param))                                                     \
    X(void, glFogxv, (GLenum pname, const GLfixed* params), (pname, params))                                           \
    X(void, glFrontFace, (GLenum mode), (mode))                                                                        \
    X(void, glFrustumf, (GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar),       \
      (left, right, bottom, top, zNear, zFar))                                                                         \
    X(void, glFrustumx, (GLfixed left, GLfixed right, GLfixed bottom, GLfixed top, GLfixed zNear, GLfixed zFar),       \
      (left, right, bottom, top, zNear, zFar))                                                                         \
    X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                                              \
    X(GLenum, glGetError, (), ())                                                                                      \
    X(void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                                            \
    X(void, glGetFloatv, (GLenum pname, GLfloat * params), (pname, params))                                            \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                              \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode))                                                      \
    X(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                              \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))                    \
    X(void, glLightx, (GLenum light, GLenum pname, GLfixed param), (light, pname, param))                              \
    X(void, glLightxv, (GLenum light, GLenum pname, const GLfixed* params), (light, pname, params))                    \
    X(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param))                                              \
    X(void, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                                    \
    X(void, glLightModelx, (GLenum pname, GLfixed param), (pname, param))                                              \
    X(void, glLightModelxv, (GLenum pname, const GLfixed* params), (pname, params))                                    \
    X(void, glLineWidth, (GLfloat width), (width))                                                                     \
    X(void, glLineWidthx, (GLfixed width), (width))                                                                    \
    X(void, glLoadIdentity, (), ())                                                                                    \
    X(void, glLoadMatrixf, (const GLfloat* m), (m))                                                                    \
    X(void, glLoadMatrixx, (const GLfixed* m), (m))                                                                    \
    X(void, glLogicOp, (GLenum opcode), (opcode))                                                                      \
    X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))                             \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))                   \
    X(void, glMaterialx, (GLenum face, GLenum pname, GLfixed param), (face, pname, param))                             \
    X(void, glMaterialxv, (GLenum face, GLenum pname, const GLfixed* params), (face, pname, params))                   \
    X(void, glMatrixMode, (GLenum mode), (mode))                                                                       \
    X(void, glMultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q))      \
    X(void, glMultiTexCoord4x, (GLenum target, GLfixed s, GLfixed t, GLfixed r, GLfixed q), (target, s, t, r, q))      \
    X(void, glMultMatrixf, (const GLfloat* m), (m))                                                                    \
    X(void, glMultMatrixx, (const GLfixed* m), (m))                                                                    \
    X(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz))                                            \
    X(void, glNormal3x, (GLfixed nx, GLfixed ny, GLfixed nz), (nx, ny, nz))                                            \
    X(void, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid* pointer), (type, stride, pointer))            \
    X(void, glOrthof, (GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar),         \
      (left, right, bottom, top, zNear, zFar))                                                                         \
    X(void, glOrthox, (GLfixed left, GLfixed right, GLfixed bottom, GLfixed top, GLfixed zNear, GLfixed zFar),         \
      (left, right, bottom, top, zNear, zFar))                                                                         \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
    X(void, glPointSize, (GLfloat size), (size))                                                                       \
    X(void, glPointSizex, (GLfixed size), (size))                                                                      \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                         \
    X(void, glPolygonOffsetx, (GLfixed factor, GLfixed units), (factor, units))                                        \
    X(void, glPopMatrix, (), ())                                                                                       \
    X(void, glPushMatrix, (), ())                                                                                      \
    X(void, glReadPixels,                                                                                              \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid * pixels),                  \
      (x, y, width, height, format, type, pixels))                                                                     \
    X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))                             \
    X(void, glRotatex, (GLfixed angle, GLfixed x, GLfixed y, GLfixed z), (angle, x, y, z))                             \
    X(void, glSampleCoverage, (GLclampf value, GLboolean invert), (value, invert))                                     \
    X(void, glSampleCoveragex, (GLclampx value, GLboolean invert), (value, invert))                                    \
    X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                    \
    X(void, glScalex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z))                                                    \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                       \
    X(void, glShadeModel, (GLenum mode), (mode))                                                                       \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                                   \
    X(void, glStencilMask, (GLuint mask), (mask))                                                                      \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                              \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),                       \
      (size, type, stride, pointer))                                                                                   \
    X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))                           \
    X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params))                 \
    X(void, glTexEnvx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param))                           \
    X(void, glTexEnvxv, (GLenum target, GLenum pname, const GLfixed* params), (target, pname, params))                 \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const GLvoid* pixels),                                                                             \
      (target, level, internalformat, width, height, border, format, type, pixels))                                    \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))                     \
    X(void, glTexParameterx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param))                     \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                       \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLenum type, const GLvoid* pixels),                                                                             \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                          \
    X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                \
    X(void, glTranslatex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z))                                                \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),                         \
      (size, type, stride, pointer))                                                                                   \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// The rows have the same shape as in the GL list, but stand apart because the loader looks them up
// with eglProc instead of glProc. The usual order of calls is eglGetDisplay, eglInitialize,
// eglChooseConfig, then a surface and a context, then eglMakeCurrent; GL calls have no context to
// act on before that. An absent entry that returns EGLBoolean answers 0, which is EGL's false, so
// a caller that checks the result sees a failure.
#define WENDAR_EGL_ENTRY_POINTS(X)                                                                                 \
    X(EGLint, eglGetError, (), ())                                                                                 \
    X(EGLDisplay, eglGetDisplay, (NativeDisplayType display), (display))                                           \
    X(EGLBoolean, eglInitialize, (EGLDisplay dpy, EGLint * major, EGLint * minor), (dpy, major, minor))            \
    X(EGLBoolean, eglTerminate, (EGLDisplay dpy), (dpy))                                                           \
    X(const char*, eglQueryString, (EGLDisplay dpy, EGLint name), (dpy, name))                                     \
    X(EGLProc, eglGetProcAddress, (const char* procname), (procname))                                              \
    X(EGLBoolean, eglGetConfigs, (EGLDisplay dpy, EGLConfig * configs, EGLint configSize, EGLint * numConfig),     \
      (dpy, configs, configSize, numConfig))                                                                       \
    X(EGLBoolean, eglChooseConfig,                                                                                 \
      (EGLDisplay dpy, const EGLint* attribList, EGLConfig* configs, EGLint configSize, EGLint* numConfig),        \
      (dpy, attribList, configs, configSize, numConfig))                                                           \
    X(EGLBoolean, eglGetConfigAttrib, (EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint * value),        \
      (dpy, config, attribute, value))                                                                             \
    X(EGLSurface, eglCreateWindowSurface,                                                                          \
      (EGLDisplay dpy, EGLConfig config, NativeWindowType window, const EGLint* attribList),                       \
      (dpy, config, window, attribList))                                                                           \
    X(EGLSurface, eglCreatePixmapSurface,                                                                          \
      (EGLDisplay dpy, EGLConfig config, NativePixmapType pixmap, const EGLint* attribList),                       \
      (dpy, config, pixmap, attribList))                                                                           \
    X(EGLSurface, eglCreatePbufferSurface, (EGLDisplay dpy, EGLConfig config, const EGLint* attribList),           \
      (dpy, config, attribList))                                                                                   \
    X(EGLBoolean, eglDestroySurface, (EGLDisplay dpy, EGLSurface surface), (dpy, surface))                         \
    X(EGLBoolean, eglQuerySurface, (EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint * value),         \
      (dpy, surface, attribute, value))                                                                            \
    X(EGLBoolean, eglSurfaceAttrib, (EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint value),          \
      (dpy, surface, attribute, value))                                                                            \
    X(EGLBoolean, eglBindTexImage, (EGLDisplay dpy, EGLSurface surface, EGLint buffer), (dpy, surface, buffer))    \
    X(EGLBoolean, eglReleaseTexImage, (EGLDisplay dpy, EGLSurface surface, EGLint buffer), (dpy, surface, buffer)) \
    X(EGLBoolean, eglSwapInterval, (EGLDisplay dpy, EGLint interval), (dpy, interval))                             \
    X(EGLContext, eglCreateContext,                                                                                \
      (EGLDisplay dpy, EGLConfig config, EGLContext shareContext, const EGLint* attribList),                       \
      (dpy, config, shareContext, attribList))                                                                     \
    X(EGLBoolean, eglDestroyContext, (EGLDisplay dpy, EGLContext ctx), (dpy, ctx))                                 \
    X(EGLBoolean, eglMakeCurrent, (EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx),              \
      (dpy, draw, read, ctx))                                                                                      \
    X(EGLContext, eglGetCurrentContext, (), ())                                                                    \
    X(EGLSurface, eglGetCurrentSurface, (EGLint readdraw), (readdraw))                                             \
    X(EGLDisplay, eglGetCurrentDisplay, (), ())                                                                    \
    X(EGLBoolean, eglQueryContext, (EGLDisplay dpy, EGLContext ctx, EGLint attribute, EGLint * value),             \
      (dpy, ctx, attribute, value))                                                                                \
    X(EGLBoolean, eglWaitGL, (), ())                                                                               \
    X(EGLBoolean, eglWaitNative, (EGLint engine), (engine))                                                        \
    X(EGLBoolean, eglSwapBuffers, (EGLDisplay dpy, EGLSurface surface), (dpy, surface))                            \
    X(EGLBoolean, eglCopyBuffers, (EGLDisplay dpy, EGLSurface surface, NativePixmapType target), (dpy, surface, target))

/// One pointer per entry point, filled by `loadGLESLibrary`.
struct SPGLESEntryPoints {
// Turns a row into a member such as void(*glClear)(GLbitfield mask) = nullptr. The loader stores
// plain addresses here through a cast, so the compiler cannot notice a row whose types differ from
// those of the library's function; such a mismatch shows up only when the call is made.
#define WENDAR_GLES_POINTER(ret, name, params, args) ret(*name) params = nullptr;
    // Binding goes by name, so the order of the rows sets the layout of this struct but has no
    // influence on which address lands in which member.
    WENDAR_GLES_ENTRY_POINTS(WENDAR_GLES_POINTER)
    WENDAR_EGL_ENTRY_POINTS(WENDAR_GLES_POINTER)
#undef WENDAR_GLES_POINTER
};

/// The process-wide table; meaningful only while the libraries are loaded.
extern SPGLESEntryPoints g_gles;

/// Loads the system's libraries, or with `forceSoftware` the program folder's, and binds every entry point.
/// 1 on success; 0 leaves nothing loaded. A second call unloads first.
int loadGLESLibrary(std::uint32_t forceSoftware);
/// Frees what is loaded; 1, also when nothing was.
int unloadGLESLibrary();
/// 1 while the system's own libraries are in use.
int isSystemGLESLibrary();
/// How many entry points the loaded libraries lack (bound to the reporting fallback).
int missingGLESEntryPoints();

/// Reads one 32-bit user setting given as "Key\Path\Value". `value` holds the default on entry; a missing value is
/// written with it when `writeDefault` is set. 1 when the value was read.
int readUserSettingDWord(const char16_t* path, std::uint32_t& value, int writeDefault, int saveOnClose);

// Turns a row into a function that hands its parameters to the table, for example inline void
// glFlush() { return g_gles.glFlush(); }. C++ allows returning a void expression from a void
// function, so one macro serves rows with and without a result. The pointer is used as it is,
// without a check, which is why the table has to be bound first.
#define WENDAR_GLES_FORWARD(ret, name, params, args) \
    inline ret name params { return g_gles.name args; }
// These expansions have to follow the declaration of g_gles, which the function bodies name. Being
// inline, the functions may be defined in every source file that includes the header, and being
// members of namespace device they are different symbols from the C functions of the same names.
WENDAR_GLES_ENTRY_POINTS(WENDAR_GLES_FORWARD)
WENDAR_EGL_ENTRY_POINTS(WENDAR_GLES_FORWARD)
#undef WENDAR_GLES_FORWARD

// The GL and EGL numbers the renderer uses.
enum : GLenum {
    // The fallback for glGetError answers 0 and so reads as this value. The standard GL headers
    // define these names as macros; including one before this header would turn the enumerators
    // into bare numbers and stop the compilation.
    GL_NO_ERROR = 0,
    // The primitive modes run from 0 to 6 and are plain values, not bits, so they cannot be
    // combined.
    GL_POINTS = 0x0000,
    // Takes the vertices in pairs; an odd last one is ignored.
    GL_LINES = 0x0001,
    // Closes the outline by itself, so 4 corners give 4 edges without repeating the first corner.
    GL_LINE_LOOP = 0x0002,
    // Leaves the outline open: 4 vertices give 3 segments, and a closed box needs its first corner
    // again at the end.
    GL_LINE_STRIP = 0x0003,
    // Triangles share nothing here, so a quad takes 6 vertices or indices; one or two left over at
    // the end are ignored.
    GL_TRIANGLES = 0x0004,
    // Each vertex after the second adds a triangle, so n vertices give n - 2 and a quad needs 4 in
    // zigzag order. GL allows for the alternating winding, so the first triangle decides which way
    // the whole strip faces.
    GL_TRIANGLE_STRIP = 0x0005,
    // All triangles share vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4).
    GL_TRIANGLE_FAN = 0x0006,
    // A mask bit for glClear, joined with the colour bit by |, which gives 0x4100. The clear obeys
    // glDepthMask, so with depth writes switched off the old depths stay.
    GL_DEPTH_BUFFER_BIT = 0x0100,
    // This clear obeys glColorMask and an enabled scissor rectangle, so state left over from
    // earlier drawing can limit what is erased.
    GL_COLOR_BUFFER_BIT = 0x4000,
    // Lets a fragment of equal depth pass, so a later layer on the same plane covers an earlier
    // one; GL's default comparison, less, would reject it.
    GL_LEQUAL = 0x0203,
    // Used as source factor together with the next value as destination factor, it gives source *
    // a + destination * (1 - a). Black with alpha 0.25 over white becomes 0 * 0.25 + 1 * 0.75 =
    // 0.75.
    GL_SRC_ALPHA = 0x0302,
    // The result depends on what the framebuffer already holds, so translucent geometry has to be
    // drawn after whatever lies behind it.
    GL_ONE_MINUS_SRC_ALPHA = 0x0303,
    // Which side counts as the front is decided by glFrontFace together with the order of the
    // vertices on screen.
    GL_FRONT = 0x0404,
    // The default for glCullFace, though it has no effect until GL_CULL_FACE is enabled.
    GL_BACK = 0x0405,
    // Winding is judged after projection, in window coordinates. A transform that mirrors, such as
    // a negative scale on one axis, therefore swaps it and calls for the other setting.
    GL_CW = 0x0900,
    GL_CCW = 0x0901,
    // Culling applies to polygons only; lines and points are drawn whatever the setting.
    GL_CULL_FACE = 0x0B44,
    // Smoothing multiplies a fragment's alpha by its coverage, so blending has to be enabled as
    // well for soft edges to appear.
    GL_LINE_SMOOTH = 0x0B20,
    // Switching the test off also stops depth writes, whatever glDepthMask says.
    GL_DEPTH_TEST = 0x0B71,
    // Off by default; until it is enabled, the alpha of a colour does not mix it with what is
    // already drawn.
    GL_BLEND = 0x0BE2,
    // A query that writes four values, x, y, width and height, so the pointer given to
    // glGetIntegerv needs room for four GLint.
    GL_VIEWPORT = 0x0BA2,
    // Hints are advice that an implementation may ignore, so nothing may rely on their effect.
    GL_PERSPECTIVE_CORRECTION_HINT = 0x0C50,
    GL_POINT_SMOOTH_HINT = 0x0C51,
    GL_LINE_SMOOTH_HINT = 0x0C52,
    // Governs glReadPixels: rows start at multiples of this value, 4 by default. A row of 5 RGB
    // pixels in bytes has 15 bytes but takes 16, and the buffer has to be sized for that.
    GL_PACK_ALIGNMENT = 0x0D05,
    // The same rule for uploads. A tightly packed one-byte image 5 pixels wide needs alignment 1;
    // with the default of 4, GL steps 8 bytes per row and the picture comes out skewed.
    GL_UNPACK_ALIGNMENT = 0x0CF5,
    // Serves both as bind target and as switch for glEnable. Both act on the unit chosen by
    // glActiveTexture, so the other units keep their state.
    GL_TEXTURE_2D = 0x0DE1,
    GL_DONT_CARE = 0x1100,
    // As a colour component, 0 to 255 stands for 0.0 to 1.0. Components are read in memory order,
    // red first, so in a 32-bit word on a little-endian machine red is the lowest byte.
    GL_UNSIGNED_BYTE = 0x1401,
    // As index type for glDrawElements it limits one call to the vertices 0 to 65535.
    GL_UNSIGNED_SHORT = 0x1403,
    // The array functions take untyped pointers and trust this value, so a type that does not
    // match the array's elements gives wrong geometry rather than an error.
    GL_FLOAT = 0x1406,
    // Signed 16.16 numbers: 1.0 is 0x10000 and 2.5 is 0x28000. Arrays of GLfixed can be handed
    // over with this type without conversion to float.
    GL_FIXED = 0x140C,
    // glMatrixMode chooses the stack that later load, multiply, push and pop calls change, and the
    // choice lasts. Code that turns to another stack has to switch back, or the next transform
    // lands in the wrong matrix.
    GL_MODELVIEW = 0x1700,
    // ES 1.x guarantees only two entries on this stack, against 16 for the model view, so nested
    // pushes can overflow.
    GL_PROJECTION = 0x1701,
    // Each texture unit has a stack of its own; glActiveTexture decides which one is changed.
    GL_TEXTURE = 0x1702,
    // Three bytes per pixel with GL_UNSIGNED_BYTE, so row lengths are often no multiple of 4 and
    // the unpack alignment matters.
    GL_RGB = 0x1907,
    // ES 1.x does not convert formats on upload, so glTexImage2D needs the same value as internal
    // format and as format.
    GL_RGBA = 0x1908,
    // One component per pixel, which is copied to red, green and blue, while alpha reads as 1.
    GL_LUMINANCE = 0x1909,
    // Two components per pixel, luminance first, so a one-colour picture can carry its own
    // transparency at half the size of RGBA bytes.
    GL_LUMINANCE_ALPHA = 0x190A,
    // A whole triangle takes the colour of its last vertex; in a strip, triangle i, counted from
    // 0, takes that of vertex i + 2.
    GL_FLAT = 0x1D00,
    // The default: colours are interpolated between vertices, so per-vertex colours give
    // gradients.
    GL_SMOOTH = 0x1D01,
    // Mixes neighbouring texels, so pictures packed side by side in one texture bleed into each
    // other unless there is a gap between them.
    GL_LINEAR = 0x2601,
    // Takes a single texel, which keeps pixels sharp when a picture is drawn at its own size.
    GL_NEAREST = 0x2600,
    // Filter and wrap settings belong to the bound texture object, so they have to be set for each
    // texture after binding it.
    GL_TEXTURE_MAG_FILTER = 0x2800,
    // The default filter expects mipmaps. A texture with only level 0 counts as incomplete until
    // this is set to GL_LINEAR or GL_NEAREST, and is drawn as if texturing were off.
    GL_TEXTURE_MIN_FILTER = 0x2801,
    GL_TEXTURE_WRAP_S = 0x2802,
    GL_TEXTURE_WRAP_T = 0x2803,
    // The default wrap: only the fraction of a coordinate counts, so 1.25 samples at 0.25. With
    // linear filtering the opposite edges mix at the border.
    GL_REPEAT = 0x2901,
    // Keeps sampling between the centres of the edge texels: in a texture 64 texels wide, s is
    // held between 1/128 and 127/128, so no seam from the opposite edge appears.
    GL_CLAMP_TO_EDGE = 0x812F,
    // Switched with glEnableClientState, not glEnable. The array is read when a draw call is made,
    // so its memory has to stay valid until then, not just until glVertexPointer returns.
    GL_VERTEX_ARRAY = 0x8074,
    // While enabled, the array replaces the colour set by glColor4f or glColor4x. After such a
    // draw the current colour is undefined, so it has to be set again before drawing in one
    // colour.
    GL_COLOR_ARRAY = 0x8076,
    // This switch follows glClientActiveTexture, not glActiveTexture, so with several units both
    // selectors have to be kept in step.
    GL_TEXTURE_COORD_ARRAY = 0x8078,
    // Enabled by default, but without effect unless the surface's configuration has a sample
    // buffer, see EGL_SAMPLE_BUFFERS.
    GL_MULTISAMPLE = 0x809D,
    // Asks for the texture bound in the active unit, so that code which binds its own can put the
    // earlier one back; 0 is the default texture.
    GL_TEXTURE_BINDING_2D = 0x8069,
};

// These are signed, unlike the GL numbers, because attribute lists are arrays of EGLint and
// EGL_DONT_CARE is negative. A list alternates names and values, for example EGL_RED_SIZE, 5,
// EGL_NONE.
enum : EGLint {
    // Success is not zero in EGL, so results of eglGetError have to be compared with this value;
    // the 0 of the fallback does not count as success.
    EGL_SUCCESS = 0x3000,
    // The size attributes are minimums for eglChooseConfig, so the result may have more bits than
    // requested; eglGetConfigAttrib tells the real number.
    EGL_ALPHA_SIZE = 0x3021,
    EGL_BLUE_SIZE = 0x3022,
    EGL_GREEN_SIZE = 0x3023,
    // Configurations with more bits in the requested colour channels sort first, so a request for
    // 5 may put an 8-bit one ahead of an exact match.
    EGL_RED_SIZE = 0x3024,
    // The default request is 0, which may yield a surface without a depth buffer; the depth test
    // then passes everywhere.
    EGL_DEPTH_SIZE = 0x3025,
    EGL_STENCIL_SIZE = 0x3026,
    // Has to match exactly; 0 is the normal layer, above it lie overlays and below it underlays.
    EGL_LEVEL = 0x3029,
    // Samples per pixel, again a minimum; it goes together with EGL_SAMPLE_BUFFERS set to 1.
    EGL_SAMPLES = 0x3031,
    EGL_SAMPLE_BUFFERS = 0x3032,
    // Its value is a mask, and a configuration has to support all requested bits: window and
    // pbuffer together are 0x0004 | 0x0001 = 0x0005.
    EGL_SURFACE_TYPE = 0x3033,
    // Has to end every attribute list, because EGL gets no length and reads on until it meets this
    // value.
    EGL_NONE = 0x3038,
    EGL_HEIGHT = 0x3056,
    // Width and height are given in the attribute list of a pbuffer, whereas a window surface
    // takes its size from the window; eglQuerySurface reads them back for either.
    EGL_WIDTH = 0x3057,
    // As a value in a request it takes the attribute out of the comparison, which differs from 0,
    // a real minimum or exact value.
    EGL_DONT_CARE = -1,
    EGL_PBUFFER_BIT = 0x0001,
    EGL_PIXMAP_BIT = 0x0002,
    // Needed for eglCreateWindowSurface; a configuration without this bit cannot be used with a
    // window.
    EGL_WINDOW_BIT = 0x0004,
};

}  // namespace device
