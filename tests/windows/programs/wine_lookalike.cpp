// wine_lookalike.dll: a library that is not wine's ntdll but exports the
// function by which a program tells wine, so that a test sees the program
// go by that export and not by a library's name.
extern "C" __declspec(dllexport) const char* wine_get_version()
{
    return "not wine";
}
