// The theme style-sheet dialect: a theme's sheet comes with the theme, from
// outside, and is rewritten into plain style-sheet text at every theme change.
#include "fuzzsupport.h"
#include "themes/stylesheetdialect.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Kv::StyleSheetDialect::Colors colors = [] {
        Kv::StyleSheetDialect::Colors table;
        int shade = 0;
        for (const QString &name : Kv::StyleSheetDialect::colorNames())
            table.insert(name, QStringLiteral("%1, %2, %3").arg(shade++).arg(128).arg(255));
        return table;
    }();
    const QString sheet = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    Kv::StyleSheetDialect::rewrite(sheet, QStringLiteral("/home/user/.config/kelvra/themes/fuzz"),
        colors, QStringLiteral("dark"), QStringLiteral("/tmp/background.png"));
    Kv::StyleSheetDialect::rewrite(sheet, QStringLiteral("/themes/fuzz/"), colors,
        QStringLiteral("light"), QString());
    return 0;
}
