/*
 * Lists addresses with the verdict UrlPolicy::check must give, telling apart allowed, refused and,
 * for empty text, not an address at all.
 */
#include "core/UrlPolicy.h"

#include <gtest/gtest.h>

TEST (UrlPolicy, HttpsAnywherePlainHttpOnlyOnThisMachine)
{
    struct Case
    {
        const char* url;
        UrlPolicy::Verdict verdict;
    };

    for (const auto& c :
         { Case { "https://api.velkora.example/api/v3/", UrlPolicy::Verdict::allowed },
           Case { "http://127.0.0.1:8080/probe", UrlPolicy::Verdict::allowed },
           Case { "http://127.10.0.3/", UrlPolicy::Verdict::allowed }, Case { "http://localhost/x", UrlPolicy::Verdict::allowed },
           Case { "http://[::1]:9/x", UrlPolicy::Verdict::allowed },
           Case { "http://api.velkora.example/", UrlPolicy::Verdict::refused },
           Case { "http://128.0.0.1/", UrlPolicy::Verdict::refused },
           Case { "http://127.0.0.1.example/", UrlPolicy::Verdict::refused },
           Case { "ftp://127.0.0.1/", UrlPolicy::Verdict::refused }, Case { "file:///etc/passwd", UrlPolicy::Verdict::refused },
           Case { "velkora.example/path", UrlPolicy::Verdict::refused }, Case { "", UrlPolicy::Verdict::notAUrl } })
        EXPECT_EQ (UrlPolicy::check (c.url), c.verdict) << c.url;
}
