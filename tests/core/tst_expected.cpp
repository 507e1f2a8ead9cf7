// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/expected.h"

#include <QTest>

#include <memory>

namespace {

// An error type that is a record rather than a string, so the tests can check that `error()`
// returns its fields unchanged.
struct ReadError
{
    enum class Kind
    {
        CannotOpen,
        BadLine
    };
    Kind kind;
    int line = 0;
};

// Returns the parsed number or an error text: "12" gives 12, "x" fails `toInt` and gives the
// quoted message, and "-4" parses but fails the positive check.
Expected<int> parsePositive(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return unexpected(QStringLiteral("\"%1\" is not a number").arg(text));
    // A plain string literal is accepted as the QString error here, just as the QStringLiteral
    // above is.
    if (value <= 0)
        return unexpected("not positive");
    return value;
}

Expected<void, ReadError> readLine(int line)
{
    if (line > 3)
        return unexpected(ReadError{ReadError::Kind::BadLine, line});
    return {};
}

} // namespace

class TestExpected : public QObject
{
    Q_OBJECT

private slots:
    void valueOrError();
    void recordAsError();
    void valueAndErrorOfTheSameType();
    void moveOnlyValue();
};

void TestExpected::valueOrError()
{
    const auto good = parsePositive(QStringLiteral("12"));
    QVERIFY(good);
    QCOMPARE(good.value(), 12);
    QCOMPARE(*good, 12);
    // `valueOr` gives the held value when there is one; it gives the fallback only on an error, as
    // the bad case below shows with -1.
    QCOMPARE(good.valueOr(-1), 12);

    const auto bad = parsePositive(QStringLiteral("x"));
    QVERIFY(!bad);
    QCOMPARE(bad.error(), QStringLiteral("\"x\" is not a number"));
    QCOMPARE(bad.valueOr(-1), -1);

    const auto literal = parsePositive(QStringLiteral("-4"));
    QVERIFY(!literal.hasValue());
    QCOMPARE(literal.error(), QStringLiteral("not positive"));
}

void TestExpected::recordAsError()
{
    QVERIFY(readLine(2));
    const auto failed = readLine(7);
    QVERIFY(!failed);
    QCOMPARE(failed.error().kind, ReadError::Kind::BadLine);
    QCOMPARE(failed.error().line, 7);
}

void TestExpected::valueAndErrorOfTheSameType()
{
    // A QString value and a QString error are never confused.
    const Expected<QString> name(QStringLiteral("preset.kwp"));
    QVERIFY(name);
    QCOMPARE(name.value(), QStringLiteral("preset.kwp"));
    // Only the `unexpected` wrapper makes this same string land as the error rather than as the
    // value.
    const Expected<QString> none(unexpected(QStringLiteral("preset.kwp")));
    QVERIFY(!none);
    QCOMPARE(none.error(), QStringLiteral("preset.kwp"));
}

void TestExpected::moveOnlyValue()
{
    Expected<std::unique_ptr<int>> owned(std::make_unique<int>(5));
    QVERIFY(owned);
    // The `unique_ptr` cannot be copied, so it is taken out of the rvalue `Expected`.
    const std::unique_ptr<int> taken = std::move(owned).value();
    QCOMPARE(*taken, 5);
}

QTEST_GUILESS_MAIN(TestExpected)
#include "tst_expected.moc"
