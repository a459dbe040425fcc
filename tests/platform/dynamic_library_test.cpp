/*
 * Traces an address in the running process back to the shared library that holds it. One test
 * loads a library, finds a function in it and asks for that address's path; the other asks about
 * addresses for which the answer must be empty.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/dynamicLibrary.h"

namespace {

int heldByTheProgram()
{
    return 1;
}

TEST(SharedObjectPath, NamesTheLibraryThatHoldsTheAddress)
{
    std::string error;
    void *library = qv::platform::openLibrary("libm.so.6", &error);
    ASSERT_NE(library, nullptr) << error;
    const void *cosine = qv::platform::findSymbol(library, "cos", &error);
    ASSERT_NE(cosine, nullptr) << error;

    // The library's real file: absolute, links resolved.
    const std::string path = qv::platform::sharedObjectPath(cosine);
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    EXPECT_EQ(path, std::filesystem::canonical(path).string());
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("libm")) << path;
    // Closing comes last: cosine points into the library, so its path has to be asked for while
    // the library is still loaded.
    qv::platform::closeLibrary(library);
}

TEST(SharedObjectPath, IsEmptyForTheProgramAndForAddressesOfNoFile)
{
    const int onTheStack = 0;
    EXPECT_EQ(qv::platform::sharedObjectPath(reinterpret_cast<const void *>(&heldByTheProgram)), "");
    EXPECT_EQ(qv::platform::sharedObjectPath(&onTheStack), "");
    EXPECT_EQ(qv::platform::sharedObjectPath(nullptr), "");
}

} // namespace
