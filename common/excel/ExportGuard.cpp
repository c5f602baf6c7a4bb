/*
 * Runs an export's work and turns an EExcelError into a log warning plus one fixed error box,
 * returning whether the work finished.
 */
#include "common/excel/ExportGuard.h"

#include "common/excel/EExcelError.h"

#include <QLoggingCategory>

namespace brenvik {

// Declared here and defined in TOLEExcel.cpp, so guard warnings log under the export's own
// category.
Q_DECLARE_LOGGING_CATEGORY(lcExcel)

bool guardExport(Dialogs& dialogs, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const EExcelError& error) {
        qCWarning(lcExcel).noquote() << "export abandoned:" << error.message();
        dialogs.inform(QStringLiteral("无法导出，可能是因为您没有安装 Excel"), QStringLiteral("导出错误"),
                       Dialogs::Icon::Error);
        return false;
    }
}

} // namespace brenvik
