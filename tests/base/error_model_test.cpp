#include "base/error.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/text_module.h"
#include "platform/os/locale.h"

using namespace base;

namespace {

std::u16string textOf(HRESULT code, int size = 256) {
    char16_t buffer[256];
    const int n = getErrorText(code, buffer, size);
    EXPECT_EQ(static_cast<size_t>(n), std::u16string(buffer).size());
    return buffer;
}

/// Installs a text module for the length of a test.
class WithTextModule {
public:
    explicit WithTextModule(const CPTextModule* module) { setErrorTextModule(module); }
    ~WithTextModule() { setErrorTextModule(nullptr); }
};

}  // namespace

TEST(ErrorModel, WrapsWin32Errors) {
    EXPECT_EQ(hresultFromWin32(2), resultCode(0x80070002u));
    EXPECT_EQ(hresultFromWin32(0), 0);
    EXPECT_EQ(hresultFromWin32(resultCode(0x80004005u)), resultCode(0x80004005u));
    EXPECT_EQ(hresultFromWin32(0x12345), resultCode(0x80072345u));
    EXPECT_EQ(lastErrorToHResult(), E_FAIL);
}

TEST(ErrorModel, TellsKernelCodesFromSystemCodes) {
    EXPECT_TRUE(isKernelCode(resultCode(0xC004FFFFu)));
    EXPECT_TRUE(isKernelCode(resultCode(0xC0040000u)));
    EXPECT_FALSE(isKernelCode(resultCode(0xC0050000u)));
    EXPECT_FALSE(isKernelCode(resultCode(0xC003FFFFu)));
}

TEST(ErrorModel, FindsTheTextOfACode) {
    EXPECT_EQ(textOf(resultCode(0x80070002u)), u"The system cannot find the file specified.");
    EXPECT_EQ(textOf(kErrKeyMissing), u"Brak klucza");
    // A kernel code without a text of its own shows its number through the fallback format.
    EXPECT_EQ(textOf(resultCode(0xC004ABCDu)), u"Błąd nr 0xABCD");
    // A system code without a message has an empty text.
    EXPECT_EQ(textOf(resultCode(0x80041234u)), u"");
    // The text is cut to the buffer and terminated.
    EXPECT_EQ(textOf(kErrKeyMissing, 5), u"Brak");
}

TEST(ErrorModel, SpeaksTheSystemsTextsInTheUsersLanguage) {
    // A start that fails on a Polish device says why in Polish, as the device's own messages do.
    platform::setUserDefaultLocale(platform::kLocalePolish);
    EXPECT_EQ(textOf(resultCode(0x80004005u)), u"Nieokreślony błąd");
    EXPECT_EQ(textOf(resultCode(0x80070002u)), u"Nie można odnaleźć określonego pliku.");
    // A locale without texts of its own reads the English ones.
    platform::setUserDefaultLocale(1031);
    EXPECT_EQ(textOf(resultCode(0x80004005u)), u"Unspecified error");
    platform::setUserDefaultLocale(platform::kLocaleEnglishUs);
}

TEST(ErrorModel, PrefersTheRegisteredModuleAndFallsBackToTheBaseTexts) {
    CPTextModule module;
    module.setString(0x2001, u"Błąd dokumentu XML");
    module.setString(kFallbackErrorTextId, u"Error %d");
    WithTextModule installed(&module);
    EXPECT_EQ(textOf(resultCode(0xC0042001u)), u"Błąd dokumentu XML");
    EXPECT_EQ(textOf(kErrKeyExists), u"Klucz już istnieje");
    EXPECT_EQ(textOf(resultCode(0xC0040010u)), u"Error 16");
}

TEST(ErrorModel, RaisesExceptionsByPointerWithOrWithoutText) {
    try {
        throwError(kErrParserNoLine, 0);
    } catch (CPException* e) {
        EXPECT_EQ(e->getCode(), kErrParserNoLine);
        EXPECT_EQ(e->getText(), nullptr);
        char16_t buffer[64];
        EXPECT_GT(e->getErrorMessage(buffer, 64), 0);
        EXPECT_EQ(std::u16string(buffer), u"Brak bieżącego wiersza");
        char16_t one[1] = {u'x'};
        EXPECT_EQ(e->getErrorMessage(one, 1), 0);
        EXPECT_EQ(one[0], 0);
        delete e;
    }

    CPTextModule module;
    module.setString(0x2002, u"Nieznany znacznik %s w wierszu %d");
    WithTextModule installed(&module);
    try {
        throwError(resultCode(0xC0042002u), 1, u"<ROOT_TAG_WITH_A_RATHER_LONG_NAME>", 12345);
    } catch (CPException* e) {
        ASSERT_NE(e->getText(), nullptr);
        EXPECT_EQ(std::u16string(e->getText()),
                  u"Nieznany znacznik <ROOT_TAG_WITH_A_RATHER_LONG_NAME> w wierszu 12345");
        delete e;
    }
    try {
        throwError(resultCode(0xC0047777u), 1);
    } catch (CPException* e) {
        EXPECT_EQ(std::u16string(e->getText()), u"Błąd nr 0x7777");
        delete e;
    }
    try {
        throwError(E_INVALIDARG, 1);
    } catch (CPException* e) {
        EXPECT_EQ(std::u16string(e->getText()), u"The parameter is incorrect.");
        delete e;
    }
}

TEST(ErrorModel, TurnsARaisedExceptionIntoAFailureCode) {
    int steps = 0;
    EXPECT_EQ(resultOfRaising([&] { ++steps; }), S_OK);
    EXPECT_EQ(resultOfRaising([&] {
                  ++steps;
                  throwError(kErrParserAtEnd, 0);
              }),
              kErrParserAtEnd);
    // A raise that carries no failure must still read as one.
    EXPECT_EQ(resultOfRaising([] { throw new CPException(S_FALSE); }), E_FAIL);
    EXPECT_EQ(steps, 2);
}
