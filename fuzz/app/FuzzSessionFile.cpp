// Reads session files from untrusted bytes against a small fixture
// database, with the output ages applied as the main window applies them.
// No input may crash, loop, or take more memory than the bounds allow; a
// session that reads never holds more results than its combinations.
#include "app/OptionsSettings.h"
#include "app/SessionFile.h"
#include "database/DbMgr.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "tests/app/SessionFixtures.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Fixture
{
    Fixture() { sessiontest::MakeUserDatabases(dir, manager); }
    ScratchDir dir{"perlix-fuzz-session"};
    DbMgr manager;
};

Fixture &TheFixture()
{
    static Fixture *fixture = new Fixture; // lives for the whole run
    return *fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fixture &fixture = TheFixture();
    const std::string path =
        fixture.dir.Write("s.lm", std::string(reinterpret_cast<const char *>(data), size));

    OptionsSettings options;
    options.DbLastAge = 30;
    SessionStruct session;
    SessionReadHooks hooks;
    hooks.applySettings = [&](const SessionStruct &read) {
        ApplySessionCalculation(read, options);
        ApplySessionAges(read, options);
        OutputAgeStruct ages;
        options.GetOutputAgeStruct(ages);
        return ages;
    };
    try {
        ReadSessionFile(path, fixture.manager, session, hooks);
    } catch (const KqException &) {
        return 0;
    }
    // "Test" has 2 x 3 combinations, "Other" 2.
    if (session.matrices.size() > 6)
        std::abort();
    for (const auto &matrix : session.matrices)
        if (matrix->NumOutputAges() < 0)
            std::abort();
    return 0;
}
