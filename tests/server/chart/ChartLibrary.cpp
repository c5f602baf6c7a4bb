// A chart library for the tests: ExecDll counts its calls.
extern "C" {

__attribute__((visibility("default"))) int ExecDllCalls = 0;

__attribute__((visibility("default"))) void ExecDll()
{
    ++ExecDllCalls;
}
}
