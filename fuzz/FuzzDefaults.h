#pragma once

// A harness's own default libFuzzer flags (its input length, its dictionary),
// added to the command line in LLVMFuzzerInitialize, which libFuzzer calls
// before it reads its flags. A flag given on the command line wins, so a long
// run by hand can still ask for longer inputs.

#include <cstring>
#include <initializer_list>
#include <vector>

inline void hxFuzzDefaults(int* argc, char*** argv, std::initializer_list<const char*> defaults)
{
    // libFuzzer keeps reading the arguments after this returns.
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    for (const char* flag : defaults) {
        const char* eq = std::strchr(flag, '=');
        const size_t named = eq ? size_t(eq - flag) + 1 : std::strlen(flag);
        bool given = false;
        for (int i = 1; i < *argc; ++i)
            given = given || std::strncmp((*argv)[i], flag, named) == 0;
        if (!given)
            args.push_back(const_cast<char*>(flag));
    }
    *argc = int(args.size());
    args.push_back(nullptr);
    *argv = args.data();
}
