// Leaks that the sanitizer reports in the system's own libraries, which keep
// caches for the life of the process (the font configuration, the toolkit's
// font database, the software GL driver's buffers, the X and message bus
// connections); ours are still reported. The programs a test starts get them
// too (tests/support/main).

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6Gui.so\n"
           "leak:swrast_dri.so\n"
           "leak:libxcb\n"
           "leak:libX11\n"
           "leak:libdbus-1.so\n";
}
