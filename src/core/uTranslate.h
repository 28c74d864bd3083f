#pragma once
// Translation hook of the core layer: code below the dictionary translates its
// words through TranslateText, and the dictionary installs the real
// translation at start-up. Without a hook, texts pass unchanged.

#include <QString>

// Returns the translation of Line.
using TTranslateHook = QString (*)(const QString& Line);

// Installs Hook for every later TranslateText; nullptr restores the identity.
// Main thread, usually once at start-up.
void SetTranslateHook(TTranslateHook Hook);

// Line translated by the installed hook, or Line itself when there is none.
QString TranslateText(const QString& Line);
