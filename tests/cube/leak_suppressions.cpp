// The system's font matching library keeps a few blocks for the life of the
// process that the leak checker can't see a pointer to; they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
