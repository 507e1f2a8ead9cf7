// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"

#include <QDebug>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QPair>
#include <QSet>
#include <QStandardPaths>
#include <QTextCodec>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>

namespace PluginReader {

namespace {

const QString kRootTag = QStringLiteral("novaltplugin");
const QString kFunctionTag = QStringLiteral("function");
const QString kDescriptionTag = QStringLiteral("description");
const QString kKeystrokeTag = QStringLiteral("keystroke");

// A plugin of a thousand functions is about 250 KB of plain elements; kMaxFileBytes and the bounds
// below leave real plugins a wide margin and keep what a hostile or broken file can cost at
// start-up small. The program waits for the plugin files before its window appears.
// Elements, attributes, text, comments and processing instructions together. The document tree
// costs far more per node than the file does, and the parser slows down the deeper elements nest.
constexpr int kMaxNodes = 100000;
constexpr int kMaxDepth = 32;
// The parser compares every attribute of an element with every other one.
constexpr int kMaxAttributes = 64;

// What a document may cost in memory while it is read and once it is built: at most this many times
// the size of its file. The document tree's part is estimated node by node from what the tree
// takes per node (figures measured with Qt 5.15 on a 64-bit system, rounded up; bench_pluginreader
// shows the real peak beside the file's size). A text node keeps a text buffer of the parser's, of
// some 256 characters however short its text, so a character of text between two tags costs more
// than a hundred times its byte. The rest of the budget is for what reading needs besides the tree: the
// file's bytes, their decoded text, the parser's copy of it (the stream reader keeps the whole text
// in its buffers, twice over), and the characters that the tree's names, values and texts hold.
constexpr qint64 kMaxCostPerFileByte = 64;
constexpr qint64 kReadingCostPerFileByte = 8;
constexpr qint64 kElementCost = 208;
constexpr qint64 kAttributeCost = 352;
constexpr qint64 kAttributeTableCost = 192; // once per element with attributes
constexpr qint64 kTextCost = 720;           // also a CDATA section
constexpr qint64 kOtherNodeCost = 208;      // comment, processing instruction, document type, reference
// How much more is read at a time of a file that grew while it was being read.
constexpr qint64 kReadStep = 64 * 1024;

QString parseError(int line, int column, const QString& message)
{
    return QStringLiteral("Error: Parse error at line ") + QString::number(line) + QStringLiteral(", ") +
           QStringLiteral("column ") + QString::number(column) + QStringLiteral(": ") + message;
}

QString tooLargeError(qint64 size)
{
    return QStringLiteral("Error: File too large: %1 bytes; a plugin file holds at most %2 bytes.")
        .arg(size)
        .arg(kMaxFileBytes);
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

// Position of the first start tag with more than kMaxAttributes attributes, -1 when there is none.
// Neither a start tag nor any of its attribute values can hold a "<", so each tag is read from its
// "<" up to the next one, as the grammar has it: a name, then name="value" pairs. Anything else
// ends the count, since the parser stops with an error there before it compares a single
// attribute. Text that looks like a tag inside a comment is counted too, which can only refuse a
// file, never let one through; and no character is read for more than one tag.
int crowdedStartTag(const QString& text)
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
                if (attributes > kMaxAttributes)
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

// Reads the document once as a stream, without building anything, and gives the parse error that
// refuses it; the empty text when it may be parsed into a document. The document type is judged
// as the parser read it: declared entities (which could expand a small file into gigabytes) and
// attribute lists (whose defaults the parser copies into every element of that name) are refused
// when the DTD ends, before any of them is used. A plugin has no use for either. Entities are not
// expanded even here: a reference to a declared entity that expands to anything is an error.
// The count stops at the first token that breaks a bound, before the tree is built, so neither the
// node count nor the estimated cost can grow far past its bound; a file of the largest size
// admitted that is refused this way costs little more than its text.
QString streamProblem(const QString& text, qint64 fileBytes)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(0);
    const qint64 budget = (kMaxCostPerFileByte - kReadingCostPerFileByte) * fileBytes;
    int nodes = 0;
    qint64 cost = 0;
    int depth = 0;
    QString problem;
    while (problem.isEmpty() && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The XML declaration stays in the document as a processing instruction; it counts
            // toward the cost, not toward the nodes, which are what a plugin holds.
            if (!reader.documentVersion().isEmpty())
                cost += kOtherNodeCost;
            break;
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ATTLIST")))
                problem = QStringLiteral("A plugin file may not declare entities or attribute lists.");
            cost += kOtherNodeCost;
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxDepth)
                problem = QStringLiteral("Elements nest more than %1 deep.").arg(kMaxDepth);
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
        if (problem.isEmpty() && nodes > kMaxNodes)
            problem = QStringLiteral("The document holds more than %1 nodes.").arg(kMaxNodes);
        if (problem.isEmpty() && cost > budget)
            problem = QStringLiteral("The document holds too many nodes for a file of its size.");
        if (!problem.isEmpty())
            return parseError(int(reader.lineNumber()), int(reader.columnNumber()), problem);
    }
    if (reader.hasError())
        return parseError(int(reader.lineNumber()), int(reader.columnNumber()), reader.errorString());
    return QString();
}

// ---- Document helpers ---------------------------------------------------------------------------

QDomElement rootOf(const PluginFile& pluginFile)
{
    return pluginFile.document.documentElement();
}

// Calls `visit` with every element below `root`, in document order, until it returns false.
// elementsByTagName() would list the whole tree for each name asked for; a plugin of thousands of
// functions is walked once instead, and a query for the first element stops where it is found.
template<typename Visit>
void forEachDescendantElement(const QDomElement& root, Visit visit)
{
    QDomNode node = root.firstChild();
    while (!node.isNull()) {
        if (node.isElement() && !visit(node.toElement()))
            return;
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node.isNull() || node == root)
                return;
        }
        node = node.nextSibling();
    }
}

// The first element `tag` below `root` in document order; a null element when there is none.
QDomElement firstDescendant(const QDomElement& root, const QString& tag)
{
    QDomElement found;
    forEachDescendantElement(root, [&](const QDomElement& element) {
        if (element.tagName() != tag)
            return true;
        found = element;
        return false;
    });
    return found;
}

// The value of the first child node of the first element `tag` below the root.
QString firstElementText(const PluginFile& pluginFile, const QString& tag)
{
    return firstDescendant(rootOf(pluginFile), tag).firstChild().nodeValue();
}

// The functions in file order: the first <function> below the root and every later sibling of
// it, whatever those are. Validation checks exactly these nodes, so the lists and the lookup
// never show a node that was not checked.
QDomNode firstWalkedFunction(const PluginFile& pluginFile)
{
    return firstDescendant(rootOf(pluginFile), kFunctionTag);
}

QString descriptionOf(const QDomNode& function)
{
    return function.firstChildElement(kDescriptionTag).firstChild().nodeValue();
}

// Tag name of a node, empty for anything that is not an element (a comment, a missing node).
QString tagOf(const QDomNode& node)
{
    return node.toElement().tagName();
}

int keyOf(const QDomElement& keystroke, const QString& tag)
{
    return keystroke.elementsByTagName(tag).at(0).firstChild().nodeValue().toInt(nullptr, 10);
}

// The text of a function's rule failure, or the empty text when the function is well formed.
QString functionError(const QDomNode& function)
{
    const QString context = QStringLiteral("In function: ") + function.firstChild().firstChild().nodeValue();
    const auto wrongTag = [&context](const QDomNode& node, const char* expected) {
        return context + QStringLiteral("\ntag <") + tagOf(node) + QStringLiteral("> should be <") +
               QLatin1String(expected) + QLatin1Char('>');
    };

    const QDomNode description = function.firstChild();
    if (tagOf(description) != kDescriptionTag)
        return wrongTag(description, "description");
    const QDomNode keystroke = description.nextSibling();
    if (tagOf(keystroke) != kKeystrokeTag)
        return wrongTag(keystroke, "keystroke");
    const QDomNodeList keys = keystroke.childNodes();
    if (keys.count() != 3)
        return context + QStringLiteral("\n #keys unequals 3 in  <keystroke>");
    if (tagOf(keys.at(0)) != QLatin1String("key1"))
        return wrongTag(keys.at(0), "key1");
    if (tagOf(keys.at(1)) != QLatin1String("key2"))
        return wrongTag(keys.at(1), "key2");
    if (tagOf(keys.at(2)) != QLatin1String("key3"))
        return wrongTag(keys.at(2), "key3");
    return QString();
}

// ---- Plugin folders ------------------------------------------------------------------------------

#ifdef Q_OS_WIN
QStringList dataFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
}
#else
// A folder named by the XDG variables counts only when it is absolute: the XDG rules call a
// relative one invalid and have it ignored, rather than read from wherever the program happens to
// be started. A name that begins with ":" is relative too; Qt would take it for one of the
// program's own resources.
bool isAbsoluteFolder(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

// The user's data folder, then the system's, by the XDG rules: an unset or invalid
// $XDG_DATA_HOME means ~/.local/share, and an $XDG_DATA_DIRS without a single valid entry means
// /usr/local/share:/usr/share, where the shipped plugins are.
QStringList dataFolders()
{
    QStringList folders;
    QString home = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (!isAbsoluteFolder(home))
        home = QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/.local/share");
    if (isAbsoluteFolder(home))
        folders.append(QDir::cleanPath(home));

    QStringList system;
    const QStringList entries = QFile::decodeName(qgetenv("XDG_DATA_DIRS")).split(QLatin1Char(':'));
    for (const QString& entry : entries) {
        if (isAbsoluteFolder(entry))
            system.append(QDir::cleanPath(entry));
    }
    if (system.isEmpty())
        system = QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    folders.append(system);
    return folders;
}
#endif

// A string that holds just its characters.
void compactValue(QDomNode node)
{
    const QString value = node.nodeValue();
    if (value.capacity() > value.size())
        node.setNodeValue(QString(value.constData(), value.size()));
}

// The document keeps the values that the parser handed it, and a text node's value is the parser's
// whole text buffer, of some 256 characters however short the text (a long attribute value's
// buffer may be twice its length). A plugin's document is kept for the whole run: each value gets
// a copy of just its characters, which frees the buffers one by one, so that this costs no more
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

// parsePluginData() on bytes of its own, which it lets go of once they are decoded.
LoadResult parseBytes(QByteArray data, const QFileInfo& file)
{
    LoadResult result;
    result.pluginFile.file = file;
    result.status = LoadResult::Status::Unparsable;
    const qint64 fileBytes = data.size();
    if (fileBytes > kMaxFileBytes) {
        result.message = tooLargeError(fileBytes);
        return result;
    }

    const QString text = decodeDocument(data);
    data = QByteArray();
    const int crowded = crowdedStartTag(text);
    if (crowded >= 0) {
        const QPair<int, int> at = lineAndColumn(text, crowded);
        result.message = parseError(at.first, at.second,
                                    QStringLiteral("An element has more than %1 attributes.").arg(kMaxAttributes));
        return result;
    }
    result.message = streamProblem(text, fileBytes);
    if (!result.message.isEmpty())
        return result;

    // The stream reader resolves no external entity and fetches no DTD: the parse reads nothing but
    // this file. It also leaves out text nodes of white space only while it keeps comments and
    // processing instructions, which is what lets indentation pass the child position rules of a
    // function and a comment in those places fail them.
    QDomDocument document;
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(0);
    if (!document.setContent(&reader, false, &errorMessage, &errorLine, &errorColumn)) {
        result.message = parseError(errorLine, errorColumn, errorMessage);
        return result;
    }
    compactValues(document);
    result.status = LoadResult::Status::Loaded;
    result.message.clear();
    result.pluginFile.document = document;
    return result;
}

} // namespace

LoadResult loadPluginFile(const QFileInfo& file)
{
    // Read as the bytes that they are: the parser ends lines as XML does, and text mode would take
    // every carriage return byte out, also those inside the characters of a UTF-16 file.
    QFile device(file.absoluteFilePath());
    if (!device.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Cannot open plugin file" << device.fileName() << ":" << device.errorString();
        LoadResult result;
        result.pluginFile.file = file;
        result.status = LoadResult::Status::Unreadable;
        return result;
    }
    if (device.size() > kMaxFileBytes) {
        LoadResult result;
        result.pluginFile.file = file;
        result.status = LoadResult::Status::Unparsable;
        result.message = tooLargeError(device.size());
        return result;
    }
    // What the file holds, in memory of its size rather than of the limit. One byte more than it
    // held tells a file that grew since it was opened: that one is read on, a step at a time, up
    // to one byte beyond the limit, which refuses it.
    const qint64 expected = device.size();
    QByteArray data = device.read(expected + 1);
    while (data.size() > expected && data.size() <= kMaxFileBytes) {
        const QByteArray more = device.read(std::min<qint64>(kReadStep, kMaxFileBytes + 1 - data.size()));
        if (more.isEmpty())
            break;
        data += more;
    }
    device.close();
    return parseBytes(std::move(data), file);
}

LoadResult parsePluginData(const QByteArray& data, const QFileInfo& file)
{
    return parseBytes(data, file);
}

QString validatePluginFile(const PluginFile& pluginFile)
{
    const QDomElement root = rootOf(pluginFile);
    if (root.tagName() != kRootTag)
        return QStringLiteral("root element is not <novaltplugin>");

    // One walk counts the elements of every name the rules ask about, and keeps the first of each.
    const QStringList fields{QStringLiteral("name"), QStringLiteral("vendor"), QStringLiteral("version"),
                             QStringLiteral("nfunctions")};
    const int functionCountField = 3;
    QVector<int> counts(fields.size(), 0);
    QVector<QDomElement> firsts(fields.size());
    int found = 0;
    forEachDescendantElement(root, [&](const QDomElement& element) {
        const QString tag = element.tagName();
        if (tag == kFunctionTag) {
            ++found;
            return true;
        }
        const int field = fields.indexOf(tag);
        if (field >= 0 && counts[field]++ == 0)
            firsts[field] = element;
        return true;
    });
    for (int field = 0; field < fields.size(); ++field) {
        if (counts[field] != 1 || !firsts[field].firstChild().isText())
            return QStringLiteral("None or duplicate <") + fields.at(field) + QStringLiteral("> elements found");
    }

    const int specified = firsts.at(functionCountField).firstChild().nodeValue().toInt(nullptr, 10);
    if (found == 0 || found != specified) {
        return QString::number(found) + QStringLiteral(" functions found, while ") + QString::number(specified) +
               QStringLiteral(" specified in <nfunctions> tag");
    }

    for (QDomNode function = firstWalkedFunction(pluginFile); !function.isNull(); function = function.nextSibling()) {
        const QString error = functionError(function);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QStringList pluginSearchPath()
{
    QStringList directories{QStringLiteral("plugins")};
    for (const QString& data : dataFolders())
        directories.append(QDir(data).filePath(QStringLiteral("keyweave/plugins")));
    directories.removeDuplicates();
    return directories;
}

ScanResult scanPluginDirectories(const QStringList& directories)
{
    QFileInfoList entries;
    QSet<QString> seen;
    for (const QString& given : directories) {
        // A folder of the file system, also when its relative name begins with ":", which Qt
        // would take for one of the program's own resources.
        const QString path = given.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + given : given;
        const QFileInfo folder(QDir(path).absolutePath());
        if (!folder.exists())
            continue;
        // Not an error the user must see (a missing folder is none either), but whoever wonders
        // why no plugin appears finds the reason in the log.
        if (!folder.isDir()) {
            qWarning().noquote() << "Plugin folder" << folder.absoluteFilePath() << "is not a folder";
            continue;
        }
        if (!folder.isReadable() || !folder.isExecutable()) {
            qWarning().noquote() << "Plugin folder" << folder.absoluteFilePath() << "cannot be read: permission denied";
            continue;
        }
        QDir listing(path);
        listing.setNameFilters({QStringLiteral("*.xml")});
        listing.setFilter(QDir::Files);
        for (const QFileInfo& entry : listing.entryInfoList()) {
            if (seen.contains(entry.fileName()))
                continue;
            seen.insert(entry.fileName());
            entries.append(entry);
        }
    }
    // One list across the folders, as a single folder is sorted: by name, ignoring case.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int folded = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.fileName() < b.fileName();
    });

    ScanResult result;
    for (const QFileInfo& entry : qAsConst(entries)) {
        const LoadResult loaded = loadPluginFile(entry);
        if (loaded.status == LoadResult::Status::Unparsable) {
            result.problems.append({entry, loaded.message});
            continue;
        }
        if (!loaded.isLoaded())
            continue;
        const QString problem = validatePluginFile(loaded.pluginFile);
        if (problem.isEmpty())
            result.pluginFiles.append(loaded.pluginFile);
        else
            result.problems.append({entry, problem});
    }
    return result;
}

ScanResult scanPluginDirectory(const QDir& directory)
{
    return scanPluginDirectories({directory.path()});
}

QString pluginName(const PluginFile& pluginFile)
{
    return firstElementText(pluginFile, QStringLiteral("name"));
}

QString pluginVendor(const PluginFile& pluginFile)
{
    return firstElementText(pluginFile, QStringLiteral("vendor"));
}

QString pluginVersion(const PluginFile& pluginFile)
{
    return firstElementText(pluginFile, QStringLiteral("version"));
}

QString pluginFunctionCount(const PluginFile& pluginFile)
{
    return firstElementText(pluginFile, QStringLiteral("nfunctions"));
}

QStringList functionDescriptions(const PluginFile& pluginFile)
{
    QStringList descriptions;
    for (QDomNode function = firstWalkedFunction(pluginFile); !function.isNull(); function = function.nextSibling())
        descriptions.append(descriptionOf(function));
    return descriptions;
}

bool findFunction(const PluginFile& pluginFile, const QString& description, PluginFunction& function)
{
    for (QDomNode node = firstWalkedFunction(pluginFile); !node.isNull(); node = node.nextSibling()) {
        if (descriptionOf(node) != description)
            continue;
        const QDomElement element = node.toElement();
        const QDomElement keystroke = element.elementsByTagName(kKeystrokeTag).at(0).toElement();
        function.description = description;
        function.id = element.attribute(QStringLiteral("id")).toInt(nullptr, 10);
        function.key1 = keyOf(keystroke, QStringLiteral("key1"));
        function.key2 = keyOf(keystroke, QStringLiteral("key2"));
        function.key3 = keyOf(keystroke, QStringLiteral("key3"));
        return true;
    }
    return false;
}

} // namespace PluginReader
