#pragma once
// Addresses of cameras behind a password carry it in their user part,
// "http://user:password@host/path". The catalogue keeps such an address as
// typed; a request sends the user part as credentials; everything else the
// program shows or writes shows the address without it. Nothing here throws.
#include <string>

namespace lumisk {

struct TUrlCredentials {
    std::string Address;  // the address without its user part
    std::string User;     // percent-decoded
    std::string Password; // percent-decoded; "" when the user part has no ":"
    bool Given = false;   // the address had a user part
};

// The user part is what precedes the last "@" of the authority, which runs
// from after "://" (or from the start when the address has no scheme) to the
// first "/", "?" or "#". An address without one comes back unchanged.
TUrlCredentials SplitCredentials(const std::string& address);

// The address as shown and written anywhere but the catalogue.
std::string WithoutCredentials(const std::string& address);

} // namespace lumisk
