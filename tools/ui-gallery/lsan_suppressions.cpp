// Leaks inside the system libraries SDL opens (D-Bus) are not the program's; LeakSanitizer reads
// this list in sanitized builds and ignores the function otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
