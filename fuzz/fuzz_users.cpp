// "users.dat" of arbitrary bytes: every record read, its names decoded,
// and the name checks run on what was stored.
#include <cstdint>

#include "fuzz_support.h"
#include "users/users_file.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::ScratchFolder() / "users.dat";
    fuzz::WriteFile(path, data, size);
    const auto users = users::ReadUsers(path);
    if (!users) return 0;
    for (const users::UserRecord& u : *users) {
        const std::string first = u.firstName(), last = u.lastName();
        u.displayName();
        (void)users::ValidateUserName(first, last);
        users::IsNameTaken(*users, first, last);
        users::UserRecord copy = u;
        copy.setFirstName(first);
        copy.setLastName(last);
        // A name that fits its field as UTF-8 is stored back unchanged (an
        // older Latin-1 name may not fit once converted; edits keep its bytes).
        const auto fits = [](const std::string& n) { return n.size() < users::kNameFieldSize; };
        if ((fits(first) && copy.firstName() != first) || (fits(last) && copy.lastName() != last))
            std::abort();
        users::ClampDay(u.birthMonthIndex() + 1, u.birthDayIndex() + 1);
        users::FormatBmi(users::Bmi(u.heightIndex() + users::kMinHeightCm,
                                    u.weightIndex() + users::kMinWeightKg));
    }
    if (!users->empty()) (void)users::ReadUser(path, static_cast<int>(users->size()) - 1);
    return 0;
}
