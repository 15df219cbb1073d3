#include "mainwnd/ZkViewerDlg.h"

#include "core/log/DebugLog.h"

namespace {
constexpr int kClientWidth = 1026;
constexpr int kClientHeight = 770;
}  // namespace

CZkViewerDlg::CZkViewerDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(ZK_PRODUCT_NAME));
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    zk::LogEvent("CZkViewerDlg::OnInitDialog", __LINE__, QStringLiteral("[ZKViewer Started...]"));
}

void CZkViewerDlg::BringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}
