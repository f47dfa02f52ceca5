/*
 * Reads files of the source tree and turns the deployment templates among them into finished text,
 * each placeholder being a key between two @ signs. A file that cannot be opened or a placeholder
 * left over ends in an exception.
 */
#include "tests/cluster/deploy_template.h"

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace cluster {

std::string sourceText(const std::string& path)
{
    std::ifstream file(MULTIPLAYER_SOURCE_DIR "/" + path);
    std::stringstream read;
    read << file.rdbuf();
    if (!file)
        throw std::runtime_error(path + " cannot be read");
    return read.str();
}

std::string filledTemplate(const std::string& name, const std::map<std::string, std::string>& values)
{
    std::string text = sourceText("deploy/cluster/" + name);
    for (const auto& [key, value] : values) {
        const std::string placeholder = "@" + key + "@";
        // The search goes on behind the inserted value, so a value that contains its own
        // placeholder cannot make this loop endless.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    std::smatch left;
    if (std::regex_search(text, left, std::regex("@[A-Z0-9_]+@")))
        throw std::runtime_error("deploy/cluster/" + name + ": no value for " + left.str());
    return text;
}

std::string newSecret()
{
    std::random_device device;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string secret;
    // Each digit carries 4 bits, so 32 of them make 128.
    for (int i = 0; i < 32; ++i)
        secret += kDigits[device() % 16];
    return secret;
}

}  // namespace cluster
