// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin reader and validator on any bytes, then every query the program makes on a plugin:
// the names, the function walk and a lookup of each function. Besides not crashing:
//  - a refused file comes with a message (and, by its type, no document);
//  - what a file is parsed into holds at most its own size plus a fixed margin in characters, so
//    no entity, attribute default or other expansion grows a file in memory;
//  - every description the function list shows is found by the lookup, which fills it in, and a
//    description that no function has is not found and changes nothing.
#include "fuzzcheck.h"

#include "core/plugins/pluginreader.h"

#include <QDomNamedNodeMap>
#include <QSet>

namespace {

// The text a document holds: names and values of every node and attribute. The XML declaration
// and such may be counted twice over (as a processing instruction and in the document type).
constexpr qint64 kMargin = 64;

qint64 documentCharacters(const QDomDocument& document)
{
    qint64 characters = 0;
    QDomNode node = document.firstChild();
    while (!node.isNull()) {
        if (node.isElement()) {
            characters += node.nodeName().size();
            const QDomNamedNodeMap attributes = node.attributes();
            for (int i = 0; i < attributes.count(); ++i)
                characters += attributes.item(i).nodeName().size() + attributes.item(i).nodeValue().size();
        } else if (node.isProcessingInstruction()) {
            characters += node.nodeName().size() + node.nodeValue().size();
        } else if (node.isDocumentType()) {
            const QDomDocumentType type = node.toDocumentType();
            characters +=
                type.name().size() + type.publicId().size() + type.systemId().size() + type.internalSubset().size();
        } else {
            characters += node.nodeValue().size();
        }
        // Depth first without recursion: the reader bounds nesting, this loop does not rely on it.
        if (!node.firstChild().isNull()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }
    return characters;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzCheck::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes = FuzzCheck::bytesOf(data, size);
    const Expected<PluginFile, PluginReader::LoadError> loaded = PluginReader::parsePluginData(bytes);
    if (!loaded) {
        FUZZ_REQUIRE(loaded.error().kind == PluginReader::LoadError::Kind::Unparsable);
        FUZZ_REQUIRE(loaded.error().message.startsWith(QLatin1String("Error: ")));
        return 0;
    }
    const PluginFile& plugin = *loaded;
    FUZZ_REQUIRE(documentCharacters(plugin.document) <= bytes.size() + kMargin);

    // The program queries only valid files, but the queries walk any document safely.
    const bool valid = PluginReader::validatePluginFile(plugin).hasValue();
    PluginReader::pluginName(plugin);
    PluginReader::pluginVendor(plugin);
    PluginReader::pluginVersion(plugin);
    PluginReader::pluginFunctionCount(plugin);

    const QStringList descriptions = PluginReader::functionDescriptions(plugin);
    // A valid file has at least one function, and the walk starts at it.
    if (valid)
        FUZZ_REQUIRE(!descriptions.isEmpty());
    QSet<QString> looked;
    for (const QString& description : descriptions) {
        if (looked.contains(description))
            continue;
        looked.insert(description);
        PluginFunction function;
        FUZZ_REQUIRE(PluginReader::findFunction(plugin, description, function));
        FUZZ_REQUIRE(function.description == description);
    }
    PluginFunction untouched;
    untouched.id = 7;
    untouched.key1 = 8;
    const QString absent = QStringLiteral("\u0001absent\u0002");
    if (!descriptions.contains(absent)) {
        FUZZ_REQUIRE(!PluginReader::findFunction(plugin, absent, untouched));
        FUZZ_REQUIRE(untouched.id == 7 && untouched.key1 == 8 && untouched.description.isEmpty());
    }
    return 0;
}
