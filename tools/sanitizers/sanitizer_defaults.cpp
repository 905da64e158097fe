// The sanitizer build's defaults, compiled into each of our executables: leak
// checks on, the first report of AddressSanitizer or UBSan ends the process with
// an error, and leaks of the libraries named in lsan.supp are not reported.
// ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS are read after these and win.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "suppressions=" PW_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

}
