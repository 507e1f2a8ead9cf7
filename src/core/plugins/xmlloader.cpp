// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/xmlloader.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QPair>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <utility>

namespace XmlLoader {

namespace {

// What a document costs in memory, estimated node by node while it is read, from what the
// document tree takes per node (figures measured with Qt 5.15 on a 64-bit system, rounded up;
// bench_pluginreader shows the real peak beside the file's size). The document tree costs far more
// per node than the file does. A text node keeps a text buffer of the parser's, of some 256
// characters however short its text, so a character of text between two tags costs more than a
// hundred times its byte. Of the caller's budget, this much per file byte is kept for what reading
// needs besides the tree: the file's bytes, their decoded text, the parser's copy of it (the stream
// reader keeps the whole text in its buffers, twice over), and the characters that the tree's
// names, values and texts hold.
constexpr qint64 kReadingCostPerFileByte = 8;
constexpr qint64 kElementCost = 208;
constexpr qint64 kAttributeCost = 352;
constexpr qint64 kAttributeTableCost = 192; // once per element with attributes
constexpr qint64 kTextCost = 720;           // also a CDATA section
constexpr qint64 kOtherNodeCost = 208;      // comment, processing instruction, document type, reference
// How much more is read at a time of a file that grew while it was being read.
constexpr qint64 kReadStep = 64 * 1024;

Error refused(Error::Kind kind, int line, int column, const QString& detail = QString())
{
    Error error;
    error.kind = kind;
    error.line = line;
    error.column = column;
    error.detail = detail;
    return error;
}

Error tooLarge(qint64 size)
{
    Error error;
    error.kind = Error::Kind::TooLarge;
    error.fileBytes = size;
    return error;
}

// The document's text. The encoding is decided here once, from a byte order mark or else from the
// encoding that the XML declaration names, UTF-8 when it names none; the parser then reads this
// text and nothing else, so every check below sees exactly what the parser sees.
QString decodeDocument(const QByteArray& data)
{
    QTextCodec* codec = nullptr;
    QXmlStreamReader declaration(data);
    declaration.readNext();
    if (!declaration.documentEncoding().isEmpty())
        codec = QTextCodec::codecForName(declaration.documentEncoding().toLatin1());
    if (codec == nullptr)
        codec = QTextCodec::codecForName("UTF-8");
    return QTextCodec::codecForUtfText(data, codec)->toUnicode(data);
}

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Position of the first start tag with more than `maxAttributes` attributes, -1 when there is none.
// The parser compares every attribute of an element with every other one, so this is counted
// before it runs. Neither a start tag nor any of its attribute values can hold a "<", so each tag
// is read from its "<" up to the next one, as the grammar has it: a name, then name="value" pairs.
// Anything else ends the count, since the parser stops with an error there before it compares a
// single attribute. Text that looks like a tag inside a comment is counted too, which can only
// refuse a file, never let one through; and no character is read for more than one tag.
int crowdedStartTag(const QString& text, int maxAttributes)
{
    const auto isNameEnd = [](QChar c) {
        return isXmlSpace(c) || c == QLatin1Char('=') || c == QLatin1Char('>') || c == QLatin1Char('/');
    };
    for (int start = text.indexOf(QLatin1Char('<')); start >= 0;) {
        const int next = text.indexOf(QLatin1Char('<'), start + 1);
        const int end = next < 0 ? text.size() : next;
        int i = start + 1;
        if (i < end && text.at(i) != QLatin1Char('!') && text.at(i) != QLatin1Char('?') &&
            text.at(i) != QLatin1Char('/')) {
            while (i < end && !isNameEnd(text.at(i)))
                ++i; // the element name
            for (int attributes = 0;; ++attributes) {
                if (attributes > maxAttributes)
                    return start;
                while (i < end && isXmlSpace(text.at(i)))
                    ++i;
                const int name = i;
                while (i < end && !isNameEnd(text.at(i)))
                    ++i;
                while (i < end && isXmlSpace(text.at(i)))
                    ++i;
                if (i == name || i >= end || text.at(i) != QLatin1Char('='))
                    break;
                ++i;
                while (i < end && isXmlSpace(text.at(i)))
                    ++i;
                if (i >= end || (text.at(i) != QLatin1Char('"') && text.at(i) != QLatin1Char('\'')))
                    break;
                const QChar quote = text.at(i);
                for (++i; i < end && text.at(i) != quote;)
                    ++i;
                if (i >= end)
                    break;
                ++i;
            }
        }
        start = next;
    }
    return -1;
}

// Line and column, both from 1, of a position in the text, as the parser counts them.
QPair<int, int> lineAndColumn(const QString& text, int position)
{
    const int lineStart = position > 0 ? text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1 : 0;
    return {int(text.leftRef(position).count(QLatin1Char('\n'))) + 1, position - lineStart + 1};
}

// Reads the document once as a stream, without building anything, and gives the error that refuses
// it; nothing when it may be parsed into a document. The document type is judged as the parser
// read it: declared entities (which could expand a small file into gigabytes) and attribute lists
// (whose defaults the parser copies into every element of that name) are refused when the DTD
// ends, before any of them is used. Entities are not expanded even here: a reference to a declared
// entity that expands to anything is an error. The count stops at the first token that breaks a
// bound, before the tree is built, so neither the node count nor the estimated cost can grow far
// past its bound; a file of the largest size admitted that is refused this way costs little more
// than its text.
std::optional<Error> streamProblem(const QString& text, qint64 fileBytes, const Limits& limits)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(0);
    const qint64 budget = (limits.maxCostPerFileByte - kReadingCostPerFileByte) * fileBytes;
    int nodes = 0;
    qint64 cost = 0;
    int depth = 0;
    std::optional<Error::Kind> problem;
    while (!problem && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The XML declaration stays in the document as a processing instruction; it counts
            // toward the cost, not toward the nodes, which are what a document holds.
            if (!reader.documentVersion().isEmpty())
                cost += kOtherNodeCost;
            break;
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ATTLIST")))
                problem = Error::Kind::Declarations;
            cost += kOtherNodeCost;
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > limits.maxDepth)
                problem = Error::Kind::TooDeep;
            const int attributes = reader.attributes().size();
            nodes += 1 + attributes;
            cost += kElementCost + attributes * kAttributeCost + (attributes > 0 ? kAttributeTableCost : 0);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace()) {
                ++nodes;
                cost += kTextCost;
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            ++nodes;
            cost += kOtherNodeCost;
            break;
        default:
            break;
        }
        if (!problem && nodes > limits.maxNodes)
            problem = Error::Kind::TooManyNodes;
        if (!problem && cost > budget)
            problem = Error::Kind::TooCostly;
        if (problem)
            return refused(*problem, int(reader.lineNumber()), int(reader.columnNumber()));
    }
    if (reader.hasError())
        return refused(Error::Kind::NotWellFormed, int(reader.lineNumber()), int(reader.columnNumber()),
                       reader.errorString());
    return std::nullopt;
}

// A string that holds just its characters.
void compactValue(QDomNode node)
{
    const QString value = node.nodeValue();
    if (value.capacity() > value.size())
        node.setNodeValue(QString(value.constData(), value.size()));
}

// The document keeps the values that the parser handed it, and a text node's value is the parser's
// whole text buffer, of some 256 characters however short the text (a long attribute value's
// buffer may be twice its length). A document may be kept for the whole run: each value gets a
// copy of just its characters, which frees the buffers one by one, so that this costs no more
// memory than the document already holds.
void compactValues(const QDomDocument& document)
{
    QDomNode node = document.firstChild();
    while (!node.isNull()) {
        compactValue(node);
        const QDomNamedNodeMap attributes = node.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            compactValue(attributes.item(i));
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }
}

} // namespace

Expected<QDomDocument, Error> loadFile(const QString& path, const Limits& limits)
{
    // Read as the bytes that they are: the parser ends lines as XML does, and text mode would take
    // every carriage return byte out, also those inside the characters of a UTF-16 file.
    QFile device(path);
    if (!device.open(QIODevice::ReadOnly)) {
        Error error;
        error.kind = Error::Kind::Unreadable;
        error.detail = device.errorString();
        return unexpected(error);
    }
    if (device.size() > limits.maxFileBytes)
        return unexpected(tooLarge(device.size()));
    // What the file holds, in memory of its size rather than of the limit. One byte more than it
    // held tells a file that grew since it was opened: that one is read on, a step at a time, up
    // to one byte beyond the limit, which refuses it.
    const qint64 expected = device.size();
    QByteArray data = device.read(expected + 1);
    while (data.size() > expected && data.size() <= limits.maxFileBytes) {
        const QByteArray more = device.read(std::min<qint64>(kReadStep, limits.maxFileBytes + 1 - data.size()));
        if (more.isEmpty())
            break;
        data += more;
    }
    device.close();
    return parse(std::move(data), limits);
}

Expected<QDomDocument, Error> parse(QByteArray data, const Limits& limits)
{
    const qint64 fileBytes = data.size();
    if (fileBytes > limits.maxFileBytes)
        return unexpected(tooLarge(fileBytes));

    const QString text = decodeDocument(data);
    data = QByteArray();
    const auto refusal = [fileBytes](Error error) {
        error.fileBytes = fileBytes;
        return unexpected(std::move(error));
    };
    const int crowded = crowdedStartTag(text, limits.maxAttributes);
    if (crowded >= 0) {
        const QPair<int, int> at = lineAndColumn(text, crowded);
        return refusal(refused(Error::Kind::TooManyAttributes, at.first, at.second));
    }
    if (std::optional<Error> problem = streamProblem(text, fileBytes, limits))
        return refusal(std::move(*problem));

    // The stream reader resolves no external entity and fetches no DTD: the parse reads nothing but
    // this text. It also leaves out text nodes of white space only while it keeps comments and
    // processing instructions.
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(0);
    QDomDocument document;
    if (!document.setContent(&reader, false, &errorMessage, &errorLine, &errorColumn))
        return refusal(refused(Error::Kind::NotWellFormed, errorLine, errorColumn, errorMessage));
    compactValues(document);
    return document;
}

} // namespace XmlLoader
