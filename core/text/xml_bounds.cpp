#include "text/xml_bounds.h"

namespace kyr {
namespace {

bool EndsName(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == '>' || c == '/';
}

class BoundsScan {
  public:
    BoundsScan(std::string_view body, const XmlLimits& limits) : body_(body), limits_(limits) {}

    std::optional<std::string> Run() {
        while (at_ < body_.size()) {
            if (body_[at_] != '<') {
                ++at_;
                continue;
            }
            if (auto beyond = Markup()) {
                return beyond;
            }
        }
        return std::nullopt;
    }

  private:
    std::optional<std::string> Markup() {
        const std::string_view rest = body_.substr(at_);
        if (rest.starts_with("<!--")) {
            SkipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            SkipPast("]]>");
        } else if (rest.starts_with("<!")) {
            return "a document type declaration is not accepted";
        } else if (rest.starts_with("<?")) {
            SkipPast("?>");
        } else if (rest.starts_with("</")) {
            depth_ = depth_ > 0 ? depth_ - 1 : 0;
            SkipPast(">");
        } else {
            return StartTag();
        }
        return std::nullopt;
    }

    std::optional<std::string> StartTag() {
        if (++elements_ > limits_.elements) {
            return "more than " + std::to_string(limits_.elements) + " elements";
        }
        if (++depth_ > limits_.depth) {
            return "elements nested deeper than " + std::to_string(limits_.depth);
        }
        std::size_t attributes = 0;
        std::size_t nameLength = 0;
        char quote = 0;
        char last = 0;
        for (++at_; at_ < body_.size(); ++at_) {
            const char c = body_[at_];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=' && ++attributes > limits_.attributesPerElement) {
                return "more than " + std::to_string(limits_.attributesPerElement) +
                       " attributes in one element";
            } else if (c == '>') {
                ++at_;
                break;
            }
            nameLength = EndsName(c) || c == '"' || c == '\'' ? 0 : nameLength + 1;
            if (nameLength > limits_.nameBytes) {
                return "a name longer than " + std::to_string(limits_.nameBytes) + " bytes";
            }
            last = c;
        }
        if (last == '/') {
            --depth_;  // an empty-element tag closes itself
        }
        return std::nullopt;
    }

    void SkipPast(std::string_view end) {
        const std::size_t found = body_.find(end, at_ + 1);
        at_ = found == std::string_view::npos ? body_.size() : found + end.size();
    }

    std::string_view body_;
    const XmlLimits& limits_;
    std::size_t at_ = 0;
    std::size_t elements_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace

std::optional<std::string> XmlBeyondLimits(std::string_view body, const XmlLimits& limits) {
    return BoundsScan(body, limits).Run();
}

}  // namespace kyr
