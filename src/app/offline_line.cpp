/*
 * Turns an OfflineState into the status line's text and alert flag, testing the cases in a fixed
 * order so that the first one that holds wins.
 */
#include "app/offline_line.h"

namespace keppora::app {

OfflineLine OfflineLineOf(const OfflineState& state) {
    if (state.offline) {
        const QString kept = QStringLiteral("离线：积分先记在本机，连上数据库后自动加上");
        if (state.waiting == 0) {
            return {kept, true};
        }
        // With waiting 3, the count 3 is appended in brackets; zero leaves it off.
        return {kept + QStringLiteral("（%1 笔未送出）").arg(state.waiting), true};
    }
    if (state.stuck > 0) {
        return {
            QStringLiteral("有 %1 笔本机记下的积分数据库出错收不下，请告诉管理员").arg(state.stuck),
            true};
    }
    if (state.waiting > 0) {
        return {
            QStringLiteral("已连上数据库，正在送出本机记下的积分（还有 %1 笔）").arg(state.waiting),
            false};
    }
    if (state.refused > 0) {
        return {
            QStringLiteral("有 %1 笔本机记下的积分数据库没有接受，按 F9 查看").arg(state.refused),
            true};
    }
    // All clear: empty text and no alert.
    return {};
}

}  // namespace keppora::app
