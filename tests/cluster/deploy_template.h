// The cluster's shipped configuration (deploy/cluster/) as a site fills it
// in: every @PLACEHOLDER@ replaced by its value, nothing else changed.
#pragma once

#include <map>
#include <string>

namespace cluster {

// deploy/cluster/<name> with its placeholders filled in. Raises
// std::runtime_error when the file cannot be read or a placeholder is left
// without a value, so that a placeholder added to the shipped files is
// never left for the server to stumble over.
std::string filledTemplate(const std::string& name, const std::map<std::string, std::string>& values);

// A file of the source tree, e.g. "resources/messages.postgres.sql".
std::string sourceText(const std::string& path);

// A fresh secret: 32 random characters from [0-9a-f].
std::string newSecret();

}  // namespace cluster
