#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

// The real files written by others (CORVELLA_CORPUS_DIR) live beside our checkouts, not in the
// repository: a test that reads them skips with one line where they are absent, that is where
// the folder is missing or holds no file.
#define CORVELLA_SKIP_WITHOUT_CORPUS()                                                             \
    do {                                                                                           \
        if (QDir(QStringLiteral(CORVELLA_CORPUS_DIR)).isEmpty(QDir::Files))                        \
            GTEST_SKIP() << "no corpus at " CORVELLA_CORPUS_DIR;                                   \
    } while (false)
