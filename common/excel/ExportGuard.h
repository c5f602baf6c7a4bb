// What every export does about an error of the Excel export: the operator
// sees one fixed message and the export is abandoned.
#pragma once

#include "common/dialogs/Dialogs.h"

#include <functional>

namespace brenvik {

// Runs work; when it raises EExcelError, shows "无法导出，可能是因为您没有安装
// Excel" titled "导出错误" with the error icon and returns false. True when
// the work finished. Other exceptions pass through.
bool guardExport(Dialogs& dialogs, const std::function<void()>& work);

} // namespace brenvik
