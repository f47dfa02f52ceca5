// One lookup through the system's resolver, with the bound given in
// milliseconds, as the program makes it for a share's server: prints each
// address found, then how long the lookup took.
#include "store/sqlite/linux/host_names.h"

#include <chrono>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: mp_resolve <host> <bound in ms>\n";
        return 2;
    }
    store::sqlite::SystemHostResolver resolver(std::chrono::milliseconds(std::stoi(argv[2])));
    const auto begin = std::chrono::steady_clock::now();
    for (const std::string& address : resolver.addressesOf(argv[1]))
        std::cout << "address " << address << "\n";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    std::cout << "took " << took.count() << std::endl;
    return 0;
}
