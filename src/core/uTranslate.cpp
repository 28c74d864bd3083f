/*
 * TranslateText goes through one stored function pointer; while it is null, Line comes back
 * unchanged.
 */
#include "core/uTranslate.h"

namespace {

TTranslateHook TranslateHook = nullptr;

} // namespace

void SetTranslateHook(TTranslateHook Hook) {
    TranslateHook = Hook;
}

QString TranslateText(const QString& Line) {
    return TranslateHook ? TranslateHook(Line) : Line;
}
