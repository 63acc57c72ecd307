// Leaks that the sanitizer reports in the system's own libraries, which keep
// caches for the life of the process (the font configuration, the toolkit's
// font database, the software GL driver's buffers); ours are still reported.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6Gui.so\n"
           "leak:swrast_dri.so\n";
}
