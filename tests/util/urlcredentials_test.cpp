// The user part of a camera's address: split off for the request (decoded),
// and gone from every address shown; an "@" outside the authority is no
// user part, and an address without one is left exactly as it is.
#include "util/urlcredentials.h"

#include <gtest/gtest.h>

using namespace lumisk;

namespace {

struct CredentialsCase {
    const char* name;
    std::string address;
    std::string shown;
    std::string user, password;
};

class UrlCredentials : public testing::TestWithParam<CredentialsCase> {};

TEST_P(UrlCredentials, SplitAndShown) {
    const CredentialsCase& c = GetParam();
    const TUrlCredentials split = SplitCredentials(c.address);
    EXPECT_EQ(split.Address, c.shown);
    EXPECT_EQ(WithoutCredentials(c.address), c.shown);
    EXPECT_EQ(split.Given, c.shown != c.address);
    EXPECT_EQ(split.User, c.user);
    EXPECT_EQ(split.Password, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlCredentials,
    testing::Values(CredentialsCase{"NoUserPart", "http://cam.example/a.jpg?x=1",
                                    "http://cam.example/a.jpg?x=1", "", ""},
                    CredentialsCase{"UserAndPassword",
                                    "https://admin:s3cret@10.0.0.9:8080/snap.jpg",
                                    "https://10.0.0.9:8080/snap.jpg", "admin", "s3cret"},
                    CredentialsCase{"UserOnly", "http://viewer@cam/", "http://cam/", "viewer", ""},
                    CredentialsCase{"PercentEncodedAndColonInPassword",
                                    "http://a%20b:p%40ss:w%2F%zz@cam/x", "http://cam/x", "a b",
                                    "p@ss:w/%zz"},
                    CredentialsCase{"RawAtInPasswordLastAtEndsIt", "http://u:p@ss@cam/x",
                                    "http://cam/x", "u", "p@ss"},
                    CredentialsCase{"AtInPathOrQueryIsNoUserPart", "http://cam/x@y?to=a@b#c@d",
                                    "http://cam/x@y?to=a@b#c@d", "", ""},
                    CredentialsCase{"WithoutScheme", "u:p@cam/x.jpg", "cam/x.jpg", "u", "p"},
                    CredentialsCase{"SchemeOnlyInThePath", "cam/go?u=http://u:p@x",
                                    "cam/go?u=http://u:p@x", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
