// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"

#include "core/plugins/xmlloader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVector>

namespace PluginReader {

namespace {

const QString kRootTag = QStringLiteral("novaltplugin");
const QString kFunctionTag = QStringLiteral("function");
const QString kDescriptionTag = QStringLiteral("description");
const QString kKeystrokeTag = QStringLiteral("keystroke");

// A plugin of a thousand functions is about 250 KB of plain elements; kMaxFileBytes and the bounds
// below leave real plugins a wide margin and keep what a hostile or broken file can cost at
// start-up small. The program waits for the plugin files before its window appears.
constexpr int kMaxNodes = 100000;
constexpr int kMaxDepth = 32;
constexpr int kMaxAttributes = 64;
// No plugin file costs more than this many times its size in memory, while it is read and once its
// document is built.
constexpr qint64 kMaxCostPerFileByte = 64;

constexpr XmlLoader::Limits kLimits{kMaxFileBytes, kMaxNodes, kMaxDepth, kMaxAttributes, kMaxCostPerFileByte};

QString parseError(int line, int column, const QString& message)
{
    return QCoreApplication::translate("PluginReader", "Error: Parse error at line %1, column %2: %3")
        .arg(QString::number(line), QString::number(column), message);
}

// What the user reads about a file that the loader refused.
QString refusalMessage(const XmlLoader::Error& loaded)
{
    using Kind = XmlLoader::Error::Kind;
    QString reason;
    switch (loaded.kind) {
    case Kind::Unreadable:
        return QString();
    case Kind::TooLarge:
        return QCoreApplication::translate("PluginReader",
                                           "Error: File too large: %1 bytes; a plugin file holds at most %2 bytes.")
            .arg(loaded.fileBytes)
            .arg(kMaxFileBytes);
    case Kind::NotWellFormed:
        reason = loaded.detail;
        break;
    case Kind::Declarations:
        // A plugin has no use for either.
        reason =
            QCoreApplication::translate("PluginReader", "A plugin file may not declare entities or attribute lists.");
        break;
    case Kind::TooDeep:
        reason = QCoreApplication::translate("PluginReader", "Elements nest more than %1 deep.").arg(kMaxDepth);
        break;
    case Kind::TooManyNodes:
        reason = QCoreApplication::translate("PluginReader", "The document holds more than %1 nodes.").arg(kMaxNodes);
        break;
    case Kind::TooCostly:
        reason =
            QCoreApplication::translate("PluginReader", "The document holds too many nodes for a file of its size.");
        break;
    case Kind::TooManyAttributes:
        reason =
            QCoreApplication::translate("PluginReader", "An element has more than %1 attributes.").arg(kMaxAttributes);
        break;
    }
    return parseError(loaded.line, loaded.column, reason);
}

Expected<PluginFile, LoadError> resultOf(const Expected<QDomDocument, XmlLoader::Error>& loaded, const QFileInfo& file)
{
    if (loaded)
        return PluginFile{file, *loaded};
    if (loaded.error().kind == XmlLoader::Error::Kind::Unreadable)
        return unexpected(LoadError{LoadError::Kind::Unreadable, QString()});
    return unexpected(LoadError{LoadError::Kind::Unparsable, refusalMessage(loaded.error())});
}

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

// Whether a function is well formed; fails with the text of its rule failure. The loader leaves out text nodes of white
// space only and keeps comments and processing instructions, which is what lets indentation pass the child position
// rules of a function and a comment in those places fail them.
Expected<void> checkFunction(const QDomNode& function)
{
    const QString context = QCoreApplication::translate("PluginReader", "In function: %1")
                                .arg(function.firstChild().firstChild().nodeValue());
    const auto wrongTag = [&context](const QDomNode& node, const char* expected) {
        return unexpected(context + QCoreApplication::translate("PluginReader", "\ntag <%1> should be <%2>")
                                        .arg(tagOf(node), QLatin1String(expected)));
    };

    const QDomNode description = function.firstChild();
    if (tagOf(description) != kDescriptionTag)
        return wrongTag(description, "description");
    const QDomNode keystroke = description.nextSibling();
    if (tagOf(keystroke) != kKeystrokeTag)
        return wrongTag(keystroke, "keystroke");
    const QDomNodeList keys = keystroke.childNodes();
    if (keys.count() != 3)
        return unexpected(context + QCoreApplication::translate("PluginReader", "\n #keys unequals 3 in  <keystroke>"));
    if (tagOf(keys.at(0)) != QLatin1String("key1"))
        return wrongTag(keys.at(0), "key1");
    if (tagOf(keys.at(1)) != QLatin1String("key2"))
        return wrongTag(keys.at(1), "key2");
    if (tagOf(keys.at(2)) != QLatin1String("key3"))
        return wrongTag(keys.at(2), "key3");
    return {};
}

} // namespace

Expected<PluginFile, LoadError> loadPluginFile(const QFileInfo& file)
{
    const QString path = file.absoluteFilePath();
    const Expected<QDomDocument, XmlLoader::Error> loaded = XmlLoader::loadFile(path, kLimits);
    if (!loaded && loaded.error().kind == XmlLoader::Error::Kind::Unreadable)
        qDebug().noquote() << "Cannot open plugin file" << path << ":" << loaded.error().detail;
    return resultOf(loaded, file);
}

Expected<PluginFile, LoadError> parsePluginData(const QByteArray& data, const QFileInfo& file)
{
    return resultOf(XmlLoader::parse(data, kLimits), file);
}

Expected<void> validatePluginFile(const PluginFile& pluginFile)
{
    const QDomElement root = rootOf(pluginFile);
    if (root.tagName() != kRootTag)
        return unexpected(QCoreApplication::translate("PluginReader", "root element is not <novaltplugin>"));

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
            return unexpected(QCoreApplication::translate("PluginReader", "None or duplicate <%1> elements found")
                                  .arg(fields.at(field)));
    }

    const int specified = firsts.at(functionCountField).firstChild().nodeValue().toInt(nullptr, 10);
    if (found == 0 || found != specified) {
        return unexpected(
            QCoreApplication::translate("PluginReader", "%1 functions found, while %2 specified in <nfunctions> tag")
                .arg(QString::number(found), QString::number(specified)));
    }

    for (QDomNode function = firstWalkedFunction(pluginFile); !function.isNull(); function = function.nextSibling()) {
        if (Expected<void> checked = checkFunction(function); !checked)
            return checked;
    }
    return {};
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
