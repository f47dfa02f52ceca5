// Linked only into sanitizer builds of the program and of the tests that
// run a QApplication.
//
// Qt's D-Bus connection thread (started by the accessibility bridge) is a
// daemon thread that a global object stops during exit, right before the
// leak check; when the check wins that race, the thread's QThreadData is
// still held only by the ending thread and is reported. tests/lsan.supp
// suppresses that allocation by its Qt frames, which are only on its stack
// when stacks are unwound in full: the fast unwinder stops at the first
// frame of a Qt library, which keeps no frame pointers.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
