#include "plugins/pluginreader.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QString kRootTag = QStringLiteral("novaltplugin");
const QString kFunctionTag = QStringLiteral("function");
const QString kDescriptionTag = QStringLiteral("description");
const QString kKeystrokeTag = QStringLiteral("keystroke");

// The parser refuses an entity reference that would expand to more characters than this, which
// stops the nested "billion laughs" kind of file at its first reference.
constexpr int kEntityExpansionLimit = 4096;

// What all entity references and DTD attribute defaults of one file may add to it together.
// Plugin files are a few kilobytes of plain elements; this leaves them a wide margin.
constexpr qint64 kExpansionBudget = 1 << 20;

// ---- Expansion estimate -------------------------------------------------------------------------
//
// The parser's own limit holds each reference to a few thousand characters, but not their sum: a
// file of a few hundred kilobytes that repeats a reference to one such entity, or that gives an
// attribute a long default in its DTD and repeats the element, grows into hundreds of megabytes
// while it is parsed, and the parser itself accepts it. Since the start-up of the program waits
// for the plugin files, such a file is refused before it is parsed, on an upper bound worked out
// from its raw text: every reference to a declared entity counts as the most it can expand to,
// and every element as if it took every attribute default of the DTD.

const QRegularExpression& entityDeclarationPattern()
{
    // Only entities with a literal value: external ones are never fetched and expand to nothing.
    static const QRegularExpression pattern(
        QStringLiteral("<!ENTITY\\s+(%\\s+)?([^\\s%&;<>\"']+)\\s+(?:\"([^\"]*)\"|'([^']*)')"));
    return pattern;
}

const QRegularExpression& attributeListPattern()
{
    static const QRegularExpression pattern(QStringLiteral("<!ATTLIST(?:[^>\"']|\"[^\"]*\"|'[^']*')*>"));
    return pattern;
}

const QRegularExpression& quotedLiteralPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\"([^\"]*)\"|'([^']*)'"));
    return pattern;
}

// A general ("&name;") or parameter ("%name;") entity reference, or the start of markup.
const QRegularExpression& referenceOrMarkupPattern()
{
    static const QRegularExpression pattern(QStringLiteral("([&%])([^\\s&%;<>\"'#]+);|<"));
    return pattern;
}

const QRegularExpression& characterReferencePattern()
{
    static const QRegularExpression pattern(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    return pattern;
}

// Entity values have their character references replaced when they are declared, so a value may
// spell markup as "&#60;" that takes effect once the entity is used.
QString replaceCharacterReferences(const QString& text)
{
    if (!text.contains(QLatin1String("&#")))
        return text;
    QString result;
    int copied = 0;
    QRegularExpressionMatchIterator it = characterReferencePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString digits = match.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        result += text.midRef(copied, match.capturedStart() - copied);
        if (ok && code <= 0x10FFFF) {
            const uint character = code;
            result += QString::fromUcs4(&character, 1);
        } else {
            result += match.captured();
        }
        copied = match.capturedEnd();
    }
    result += text.midRef(copied);
    return result;
}

class ExpansionEstimate
{
public:
    explicit ExpansionEstimate(const QString& text)
    {
        QStringList toScan{text};
        while (!toScan.isEmpty()) {
            const QString source = toScan.takeLast();
            QRegularExpressionMatchIterator it = entityDeclarationPattern().globalMatch(source);
            while (it.hasNext()) {
                const QRegularExpressionMatch match = it.next();
                const QString key =
                    (match.capturedLength(1) > 0 ? QStringLiteral("%") : QStringLiteral("&")) + match.captured(2);
                const QString value =
                    replaceCharacterReferences(match.capturedLength(3) > 0 ? match.captured(3) : match.captured(4));
                // A name declared twice keeps its first value in XML; the longer one is the safe guess here.
                if (!values.contains(key) || values.value(key).size() < value.size())
                    values.insert(key, value);
                // Declarations that a parameter entity brings along count as well.
                toScan.append(value);
            }
            QRegularExpressionMatchIterator lists = attributeListPattern().globalMatch(source);
            while (lists.hasNext())
                attributeLists.append(lists.next().captured());
        }
        for (const QString& list : qAsConst(attributeLists)) {
            QRegularExpressionMatchIterator it = quotedLiteralPattern().globalMatch(list);
            while (it.hasNext()) {
                const QRegularExpressionMatch match = it.next();
                const QString literal = match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2);
                attributeDefaults = saturate(attributeDefaults + literal.size() + referencesIn(literal));
            }
        }
    }

    // Position in `text` at which the estimate passes the budget; -1 while it stays within it.
    int overrunPosition(const QString& text)
    {
        if (values.isEmpty() && attributeDefaults == 0)
            return -1;
        qint64 total = 0;
        QRegularExpressionMatchIterator it = referenceOrMarkupPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.capturedLength(1) > 0) {
                // Each character an entity brings in may itself open an element with defaults.
                total += perReference(match.captured(1) + match.captured(2)) * (1 + attributeDefaults);
            } else {
                total += attributeDefaults;
            }
            if (total > kExpansionBudget)
                return match.capturedStart();
        }
        return -1;
    }

private:
    static qint64 saturate(qint64 value) { return std::min(value, kExpansionBudget + 1); }

    // The most one reference can add: a larger expansion makes the parser stop at the reference.
    qint64 perReference(const QString& key)
    {
        if (!values.contains(key))
            return 0;
        return std::min<qint64>(expansion(key), kEntityExpansionLimit);
    }

    qint64 referencesIn(const QString& value)
    {
        qint64 added = 0;
        QRegularExpressionMatchIterator it = referenceOrMarkupPattern().globalMatch(value);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.capturedLength(1) > 0)
                added = saturate(added + perReference(match.captured(1) + match.captured(2)));
        }
        return added;
    }

    // Deeper chains of entities than this are not followed; they count as unbounded.
    static constexpr int kMaxNesting = 64;

    qint64 expansion(const QString& key, int depth = 0)
    {
        const auto known = expansions.constFind(key);
        if (known != expansions.constEnd())
            return *known;
        if (depth > kMaxNesting)
            return kExpansionBudget + 1;
        // A reference cycle is refused by the parser; until then count it as unbounded.
        expansions.insert(key, kExpansionBudget + 1);
        const QString value = values.value(key);
        qint64 length = value.size();
        QRegularExpressionMatchIterator it = referenceOrMarkupPattern().globalMatch(value);
        while (it.hasNext() && length <= kExpansionBudget) {
            const QRegularExpressionMatch match = it.next();
            const QString inner = match.captured(1) + match.captured(2);
            if (match.capturedLength(1) > 0 && values.contains(inner))
                length = saturate(length + expansion(inner, depth + 1));
        }
        expansions.insert(key, length);
        return length;
    }

    QHash<QString, QString> values; // "&name" or "%name" -> replacement text
    QHash<QString, qint64> expansions;
    QStringList attributeLists;
    qint64 attributeDefaults = 0; // characters every element may receive from the DTD
};

// The text as the parser will see it: the encoding is taken from the byte order mark or the XML
// declaration, which is read before anything of the DTD.
QString decodeAsParser(const QByteArray& data)
{
    QXmlStreamReader declaration(data);
    declaration.readNext();
    QTextCodec* codec = nullptr;
    if (!declaration.documentEncoding().isEmpty())
        codec = QTextCodec::codecForName(declaration.documentEncoding().toLatin1());
    if (codec == nullptr)
        codec = QTextCodec::codecForName("UTF-8");
    return QTextCodec::codecForUtfText(data, codec)->toUnicode(data);
}

// Refuses a file whose entities and attribute defaults could expand beyond the budget; gives the
// line and column (both from 1) of the reference where the estimate passes it.
bool withinExpansionBudget(const QByteArray& data, int* line, int* column)
{
    const QString text = decodeAsParser(data);
    // Without such declarations nothing can expand: character references and the predefined
    // entities only ever shorten the text.
    if (!text.contains(QLatin1String("ENTITY")) && !text.contains(QLatin1String("ATTLIST")))
        return true;
    const int position = ExpansionEstimate(text).overrunPosition(text);
    if (position < 0)
        return true;
    const int lineStart = position > 0 ? text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1 : 0;
    *line = text.leftRef(position).count(QLatin1Char('\n')) + 1;
    *column = position - lineStart + 1;
    return false;
}

// ---- Document helpers ---------------------------------------------------------------------------

QDomElement rootOf(const PluginFile& pluginFile)
{
    return pluginFile.document.documentElement();
}

// The value of the first child node of the first element `tag` below the root.
QString firstElementText(const PluginFile& pluginFile, const QString& tag)
{
    return rootOf(pluginFile).elementsByTagName(tag).at(0).firstChild().nodeValue();
}

// The functions in file order: the first <function> below the root and every later sibling of
// it, whatever those are. Validation checks exactly these nodes, so the lists and the lookup
// never show a node that was not checked.
QDomNode firstWalkedFunction(const PluginFile& pluginFile)
{
    return rootOf(pluginFile).elementsByTagName(kFunctionTag).at(0);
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

} // namespace

namespace PluginReader {

LoadResult loadPluginFile(const QFileInfo& file)
{
    LoadResult result;
    result.pluginFile.file = file;

    QFile device(file.absoluteFilePath());
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "Cannot open plugin file" << device.fileName() << ":" << device.errorString();
        result.status = LoadResult::Status::Unreadable;
        return result;
    }
    const QByteArray data = device.readAll();
    device.close();

    QDomDocument document;
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    bool parsed = false;
    if (!withinExpansionBudget(data, &errorLine, &errorColumn)) {
        errorMessage = QStringLiteral("Entities and attribute defaults expand to more than %1 characters in total.")
                           .arg(kExpansionBudget);
    } else {
        // The stream reader resolves no external entity and fetches no DTD: the parse reads
        // nothing but this file. It also leaves out text nodes of white space only while it keeps
        // comments and processing instructions, which is what lets indentation pass the child
        // position rules of a function and a comment in those places fail them.
        QXmlStreamReader reader(data);
        reader.setNamespaceProcessing(false);
        reader.setEntityExpansionLimit(kEntityExpansionLimit);
        parsed = document.setContent(&reader, false, &errorMessage, &errorLine, &errorColumn);
    }
    if (!parsed) {
        result.status = LoadResult::Status::Unparsable;
        result.message = QStringLiteral("Error: Parse error at line ") + QString::number(errorLine) +
                         QStringLiteral(", ") + QStringLiteral("column ") + QString::number(errorColumn) +
                         QStringLiteral(": ") + errorMessage;
        return result;
    }
    result.status = LoadResult::Status::Loaded;
    result.pluginFile.document = document;
    return result;
}

QString validatePluginFile(const PluginFile& pluginFile)
{
    const QDomElement root = rootOf(pluginFile);
    if (root.tagName() != kRootTag)
        return QStringLiteral("root element is not <novaltplugin>");

    for (const char* tag : {"name", "vendor", "version", "nfunctions"}) {
        const QDomNodeList found = root.elementsByTagName(QLatin1String(tag));
        if (found.count() != 1 || !found.at(0).firstChild().isText())
            return QStringLiteral("None or duplicate <") + QLatin1String(tag) + QStringLiteral("> elements found");
    }

    const int specified = firstElementText(pluginFile, QStringLiteral("nfunctions")).toInt(nullptr, 10);
    const int found = root.elementsByTagName(kFunctionTag).count();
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
    const QStringList dataDirectories = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& data : dataDirectories)
        directories.append(QDir(data).filePath(QStringLiteral("keyweave/plugins")));
    directories.removeDuplicates();
    return directories;
}

ScanResult scanPluginDirectories(const QStringList& directories)
{
    QFileInfoList entries;
    QSet<QString> seen;
    for (const QString& path : directories) {
        QDir listing(path);
        if (!listing.exists())
            continue;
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
