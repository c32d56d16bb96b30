/*
 * Splits outside text at paragraph separators and wraps each piece in FSI … PDI, copying the
 * separators between the pieces unwrapped. Inside a piece, isolate openers are counted, a PDI with
 * no opener left is dropped, and the missing PDIs are added before the closing one.
 * withoutBidiControls instead drops every character in the bidirectional control set. The
 * std::string overloads go through QString as UTF-8.
 */
#include "OutsideText.h"

namespace viruro::OutsideText {
namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

// U+2066 to U+2068 are LRI, RLI and FSI, the characters that open an isolate.
bool opensIsolate(char16_t c) { return c >= 0x2066 && c <= 0x2068; }

bool isBidiControl(char16_t c)
{
    // This set covers ALM, LRM, RLM, the embeddings and overrides U+202A to U+202E, and the four
    // isolate characters.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Paragraph separators end every embedding and isolate, so each paragraph is isolated alone.
bool separatesParagraphs(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2029;
}

void appendIsolatedParagraph(QString& out, QStringView paragraph)
{
    out.append(QChar(firstStrongIsolate));
    int open = 0;
    for (QChar c : paragraph) {
        const char16_t u = c.unicode();
        if (u == popDirectionalIsolate) {
            // A pop without its own opening would close ours and let the rest escape.
            if (open == 0) {
                continue;
            }
            --open;
        } else if (opensIsolate(u)) {
            ++open;
        }
        out.append(c);
    }
    // Every isolate the text opened is closed, so an unpaired RLI RLI gets two PDIs here before
    // the closing one.
    for (; open > 0; --open) {
        out.append(QChar(popDirectionalIsolate));
    }
    out.append(QChar(popDirectionalIsolate));
}

} // namespace

QString isolated(const QString& outside)
{
    QString out;
    out.reserve(outside.size() + 2);
    qsizetype start = 0;
    // The loop runs one past the end so the last paragraph is wrapped too. "a\nb" becomes FSI a
    // PDI \n FSI b PDI, and an empty text becomes FSI PDI.
    for (qsizetype i = 0; i <= outside.size(); ++i) {
        if (i < outside.size() && !separatesParagraphs(outside.at(i).unicode())) {
            continue;
        }
        appendIsolatedParagraph(out, QStringView(outside).mid(start, i - start));
        if (i < outside.size()) {
            out.append(outside.at(i));
        }
        start = i + 1;
    }
    return out;
}

std::string isolated(const std::string& outsideUtf8)
{
    return isolated(QString::fromStdString(outsideUtf8)).toStdString();
}

QString withoutBidiControls(const QString& outside)
{
    QString out;
    out.reserve(outside.size());
    for (QChar c : outside) {
        if (!isBidiControl(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

std::string withoutBidiControls(const std::string& outsideUtf8)
{
    return withoutBidiControls(QString::fromStdString(outsideUtf8)).toStdString();
}

} // namespace viruro::OutsideText
