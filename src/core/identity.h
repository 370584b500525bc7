#pragma once
// Product identity: the names, addresses and version of the product, set by
// the build (cmake/identity.cmake, the version in project() of CMakeLists.txt),
// and the texts made from them.

#include "core/build_identity.h"

#include <QString>

namespace quorvel {

QString FormatVersionText(int code);
QString BuildTitleText();

}  // namespace quorvel
