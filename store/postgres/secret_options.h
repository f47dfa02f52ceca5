// The connection options whose value is a secret. A Data Source that gives
// one is refused: by the program when it starts, and by the build's
// configure step before the Data Source is written anywhere (see
// cmake/DataSourceSecret.cmake, whose check includes this file).
#pragma once

#include <string_view>

namespace store::postgres {

inline bool isSecretOption(std::string_view keyword)
{
    return keyword == "password" || keyword == "sslpassword";
}

}  // namespace store::postgres
