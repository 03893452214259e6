#include "mail/smtp/compose_message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "mail/encoding/bas_smtp.h"
#include "mail/encoding/file_names.h"
#include "mail/encoding/large_buffer.h"

namespace hikyaku {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kBoundary = u"HikyakuBin Attachment Boundary";
constexpr std::size_t kBase64LineLength = 76;  // RFC 2045

bool hasLineBreakOrNul(std::u16string_view s) {
    return s.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos;
}

// Every CR or LF that is not part of a CR LF pair becomes CR LF.
std::u16string normalizeLineBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r') {
            out += kCrLf;
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += kCrLf;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Blank: empty once the spaces (U+0020) at both ends are removed.
bool isBlank(std::u16string_view text) {
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

std::vector<std::u16string> splitPaths(std::u16string_view list) {
    std::vector<std::u16string> paths;
    std::size_t start = 0, comma;
    while ((comma = list.find(u',', start)) != std::u16string_view::npos) {
        paths.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    paths.emplace_back(list.substr(start));
    return paths;
}

// The file name is the text after the last "/" (the whole path without one).
std::u16string nameOf(std::u16string_view path) {
    std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Empty when the attachment can be read; otherwise the Japanese text that says why.
std::u16string attachmentProblem(const std::u16string& path) {
    if (path.empty()) return u"添付ファイルのパスが空です（「,」の前後を確認してください）。";
    if (hasLineBreakOrNul(path))
        return u"添付ファイルのパスに改行文字またはNUL文字が含まれています。";
    std::string name = platformFileName(path);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return u"添付ファイルが見つかりません: " + path;
        return u"添付ファイルを読み込めません: " + path;
    }
    struct stat st {};
    int rc = ::fstat(fd, &st);
    ::close(fd);
    if (rc != 0) return u"添付ファイルを読み込めません: " + path;
    if (S_ISDIR(st.st_mode)) return u"添付ファイルのパスはフォルダです: " + path;
    if (!S_ISREG(st.st_mode)) return u"添付ファイルが通常のファイルではありません: " + path;
    return {};
}

std::u16string fieldProblem(const SendRequest& r) {
    const struct {
        const std::u16string& text;
        std::u16string_view field;
    } fields[] = {
        {r.SmtpFrom, u"差出人のアドレス"},
        {r.SmtpFromName, u"差出人の名前"},
        {r.SmtpTo, u"宛先"},
        {r.SmtpSubject, u"件名"},
    };
    for (const auto& f : fields)
        if (hasLineBreakOrNul(f.text))
            return std::u16string(f.field) + u"に改行文字またはNUL文字が含まれています。";
    return {};
}

}  // namespace

std::u16string CheckRequest(const SendRequest& request) {
    if (auto problem = fieldProblem(request); !problem.empty()) return problem;
    if (!request.SmtpFile.empty())
        for (const auto& path : splitPaths(request.SmtpFile))
            if (auto problem = attachmentProblem(path); !problem.empty()) return problem;
    return {};
}

namespace {

bool hasNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

bool composeOrThrow(const SendRequest& request, ComposedMessage& m, std::u16string& errorText) {
    m = ComposedMessage{};
    // A caller that skipped CheckRequest still cannot put its texts into header lines.
    if (auto problem = fieldProblem(request); !problem.empty()) {
        errorText = problem;
        return false;
    }
    m.MailSubject = request.SmtpSubject;
    m.MailFrom = request.SmtpFrom;
    m.MailFromName = request.SmtpFromName;
    m.MailTo = request.SmtpTo;

    m.MailHeader = u"Subject:" + m.MailSubject + u"\r\n";
    m.MailHeader += u"From:\"" + m.MailFromName + u"\" <" + m.MailFrom + u">\r\n";
    m.MailHeader += u"To:" + m.MailTo + u"\r\n";

    bool nulInText = false;
    const std::u16string message = normalizeLineBreaks(request.SmtpMessage);
    const bool blank = isBlank(message);
    auto jisBody = [&message] {
        return ConvertToJis(ToFullWidthKana(message)) + std::u16string(kCrLf);
    };

    if (request.SmtpFile.empty()) {
        bool japanese = CheckJapanese(m.MailHeader);
        if (!japanese) {
            std::u16string copy = message;
            japanese = CheckJapanese(copy);
        }
        m.MailHeader += japanese ? u"Content-Type: text/plain; charset=iso-2022-jp\r\n"
                                 : u"Content-Type: text/plain; charset=us-ascii\r\n";
        m.MailHeader = FoldHeader(EncodeHeader(m.MailHeader)) + std::u16string(kCrLf);
        m.MailText = m.MailHeader;
        if (!blank) m.MailText += jisBody();
    } else {
        m.MailHeader +=
            u"Content-type: multipart/mixed; boundary=\"" + std::u16string(kBoundary) + u"\"\r\n";
        std::u16string textPart;
        if (!blank) {
            textPart = u"--" + std::u16string(kBoundary) + u"\r\n";
            textPart += u"Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n";
            textPart += jisBody();
        }
        CheckJapanese(m.MailHeader);
        m.MailHeader = FoldHeader(EncodeHeader(m.MailHeader)) + std::u16string(kCrLf);

        m.AttachPaths = splitPaths(request.SmtpFile);
        for (const auto& path : m.AttachPaths) m.AttachNames.push_back(nameOf(path));

        // The whole message is one text; grow it once from the files' sizes.
        std::size_t total = m.MailHeader.size() + textPart.size() + kBoundary.size() + 8;
        for (std::size_t k = 0; k < m.AttachPaths.size(); ++k) {
            struct stat st {};
            std::uint64_t size = 0;
            if (::stat(platformFileName(m.AttachPaths[k]).c_str(), &st) == 0)
                size = static_cast<std::uint64_t>(st.st_size);
            total += 140 + kBoundary.size() + m.AttachNames[k].size() +
                     Base64LinesLength(size, kBase64LineLength);
        }
        reserveLarge(m.MailText, total);
        m.MailText += m.MailHeader;
        m.MailText += textPart;
        // Only the texts above can bring a NUL: part headers carry names from paths
        // without one, and base64 lines hold nothing but the base64 alphabet.
        nulInText = hasNul(m.MailText);
        for (std::size_t k = 0; k < m.AttachPaths.size(); ++k) {
            const std::u16string& path = m.AttachPaths[k];
            if (auto problem = attachmentProblem(path); !problem.empty()) {
                errorText = problem;
                return false;
            }
            m.MailText += u"--" + std::u16string(kBoundary) + u"\r\n";
            m.MailText +=
                u"Content-Type: application/octet-stream; name=\"" + m.AttachNames[k] + u"\"\r\n";
            m.MailText += u"Content-Transfer-Encoding: base64\r\n\r\n";
            std::size_t before = m.MailText.size();
            if (!AppendFileBase64Lines(path, m.MailText, kBase64LineLength)) {
                errorText = u"添付ファイルを読み込めません: " + path;
                return false;
            }
            // An empty file still has its (empty) base64 line.
            if (m.MailText.size() == before) m.MailText += kCrLf;
            m.MailText += kCrLf;
            if (k + 1 == m.AttachPaths.size())
                m.MailText += u"--" + std::u16string(kBoundary) + u"--\r\n";
        }
    }

    if (request.SmtpFile.empty()) nulInText = hasNul(m.MailText);
    if (nulInText) {
        errorText = u"メッセージにNUL文字が含まれています。";
        return false;
    }
    return true;
}

}  // namespace

bool ComposeMessage(const SendRequest& request, ComposedMessage& m, std::u16string& errorText) {
    errorText.clear();
    try {
        return composeOrThrow(request, m, errorText);
    } catch (const std::exception&) {
        // Only a message too large for the memory gets here.
        m = ComposedMessage{};
        errorText = u"メッセージが大きすぎて組み立てられません（メモリ不足）。";
        return false;
    }
}

}  // namespace hikyaku
