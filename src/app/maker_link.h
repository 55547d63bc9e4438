#pragma once

#include <QString>
#include <string_view>

namespace keppora::app {

// The maker's web site: the host ends MakerLink's caption and is the host of its page.
inline constexpr std::string_view kMakerHost = "www.keppora.cn";

// "更多精品软件" and the host, linked to the page /?post=9 on the host over HTTP.
QString MakerLinkCaption();
QString MakerLinkTarget();
QString MakerLinkHtml();

}  // namespace keppora::app
