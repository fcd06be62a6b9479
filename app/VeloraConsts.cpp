/*
 * Sets TAppStr's built-in texts before the base Translate runs, and keeps one lazily made instance
 * in a static unique_ptr until exit.
 */
#include "VeloraConsts.h"

#include "QVCreate.h"

#include <memory>

void TAppStr::Translate()
{
    FAppTitle = QStringLiteral("velora");
    FConfirm = QStringLiteral("确认");
    FPageNumFmt = QStringLiteral("第 %d 页");
    TQVLangPersistent::Translate();
}

TAppStr& AppStr()
{
    static const std::unique_ptr<TAppStr> Instance(QVCreate<TAppStr>());
    return *Instance;
}
