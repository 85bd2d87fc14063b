#include "util/lumiskerror.h"

namespace lumisk {

std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) <= '.') return message;
    return message + ".";
}

} // namespace lumisk
