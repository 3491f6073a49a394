// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Failures of the data pack reader. Every failure carries a fixed English
// message; the windows show it as it stands.

#include <stdexcept>
#include <string>

namespace datapack {

class EPackError : public std::runtime_error {
public:
    explicit EPackError(const std::string& message) : std::runtime_error(message) {}
};

// A damaged pack: the load sequence adds the name of the section it was
// reading when it reports one of these.
class EPackDamage : public EPackError {
public:
    explicit EPackDamage(const std::string& problem) : EPackError(problem) {}
};

} // namespace datapack
