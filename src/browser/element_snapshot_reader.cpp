/*
 * Converts a variant map into an ElementSnapshot. Only `self` is required: without it there is no
 * snapshot, while other fields that are missing or of the wrong type become empty text, zero or an
 * empty list.
 */
#include "browser/element_snapshot_reader.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace lumetta::ui {
namespace {

std::string textOf(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    // Tested by type because toString would also turn a number such as 5 into "5".
    if (value.typeId() != QMetaType::QString) {
        return {};
    }
    return value.toString().toStdString();
}

int numberOf(const QVariantMap& map, const char* key) {
    bool ok = false;
    const double number = map.value(QLatin1String(key)).toDouble(&ok);
    // Values beyond 1e9 read as 0 and are not cut to the limit, so the cast always fits an int.
    // NaN needs its own test, as it compares false with 1e9.
    if (!ok || !std::isfinite(number) || std::abs(number) > 1e9) {
        return 0;
    }
    return static_cast<int>(std::lround(number));
}

ElementNode nodeOf(const QVariantMap& map) {
    return ElementNode{textOf(map, "tag"), textOf(map, "href"), textOf(map, "src"),
                       textOf(map, "rel")};
}

} // namespace

std::optional<ElementSnapshot> elementSnapshotFromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    const QVariantMap self = map.value(QStringLiteral("self")).toMap();
    // toMap gives an empty map for anything that is not a map, so a null or text `value` ends here
    // as well.
    if (self.isEmpty()) {
        return std::nullopt;
    }
    ElementSnapshot snapshot;
    snapshot.self = nodeOf(self);
    snapshot.outerHtml = textOf(map, "outerHtml");
    snapshot.innerHtml = textOf(map, "innerHtml");
    snapshot.innerText = textOf(map, "innerText");
    const QVariantList descendants = map.value(QStringLiteral("descendants")).toList();
    snapshot.descendants.reserve(static_cast<size_t>(descendants.size()));
    for (const QVariant& descendant : descendants) {
        // An entry that is not a map still adds a node, with four empty strings, so count and
        // order match the input.
        snapshot.descendants.push_back(nodeOf(descendant.toMap()));
    }
    snapshot.offsetLeft = numberOf(map, "offsetLeft");
    snapshot.offsetTop = numberOf(map, "offsetTop");
    snapshot.offsetWidth = numberOf(map, "offsetWidth");
    snapshot.offsetHeight = numberOf(map, "offsetHeight");
    return snapshot;
}

} // namespace lumetta::ui
