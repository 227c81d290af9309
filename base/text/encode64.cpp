#include "base/text/encode64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The symbol table is kept only in this derived form: symbol i is the low byte of entry i minus
// ((i + 32) mod 64) minus the i-th symbol of the standard Base64 alphabet (mod 256). The upper
// bytes are filler. The symbols are URL-safe (letters, digits, '-', '_') because the encoded
// text travels in an address and a command line without escaping.
constexpr uint32_t kStoredTable[64] = {
    0x76D2BDA9u, 0xEC483FC8u, 0x887857AFu, 0x2E5864CBu, 0xF26940A2u, 0x0E8792CCu,
    0xFC8550D0u, 0xF82B1AE1u, 0x206A47B7u, 0x032C8DBFu, 0xB7B031C4u, 0xF2CB14C9u,
    0xEA3EF7E5u, 0x2AA708D0u, 0xB987DDAAu, 0x9BF2BBB4u, 0x56864AFAu, 0x9D6575EEu,
    0xF36477C8u, 0x0EF1EBD7u, 0x81A300FDu, 0x851525E5u, 0x60C2A2EFu, 0x149C3602u,
    0xFAEBA70Bu, 0x6505ECD4u, 0xDAA51D0Bu, 0xD49D5A12u, 0x4CE989F5u, 0x39616DD4u,
    0x3B8AAA02u, 0xD314C01Cu, 0xEDDC1E9Fu, 0x20CAE8D7u, 0x3892769Cu, 0x5EF4DC9Du,
    0xC56E56E5u, 0xDA4AFDDEu, 0xF9C9E4CAu, 0xD6C76CA9u, 0x94125AC8u, 0x15F376CCu,
    0x80D0D3B1u, 0x21994EC6u, 0x2067A8E5u, 0xED14AFCCu, 0xCB3B28EDu, 0x9F38A1D2u,
    0x4E24DCEEu, 0xEF0CC0F8u, 0x13395DDFu, 0xB11627D2u, 0xF3018088u, 0x127E2C7Du,
    0x0F1D11A0u, 0x4116E27Cu, 0x98D1CBBDu, 0x0E7CAF9Cu, 0xC1E0B0A9u, 0xA75774BBu,
    0x3324A19Bu, 0x559EDDCEu, 0x02A7CDB1u, 0x31F9E690u,
};

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

char g_symbols[65];  // derived on first use; byte 0 still zero means not yet derived

const char* Symbols()
{
    if (__atomic_load_n(&g_symbols[0], __ATOMIC_ACQUIRE) != 0) return g_symbols;
    unsigned char derived[64];
    for (unsigned i = 0; i < 64; ++i) {
        derived[i] = static_cast<unsigned char>((kStoredTable[i] & 0xFF) - ((i + 32) % 64) -
                                                static_cast<unsigned char>(kStandardAlphabet[i]));
    }
    // Byte 0 last, so a reader that sees it set sees the whole table.
    std::memcpy(g_symbols + 1, derived + 1, 63);
    __atomic_store_n(&g_symbols[0], static_cast<char>(derived[0]), __ATOMIC_RELEASE);
    return g_symbols;
}

}  // namespace

char* Encode64(const void* data, size_t length)
{
    if (!data && length != 0) return nullptr;
    size_t groups = length / 3 + (length % 3 != 0);
    if (groups > (SIZE_MAX - 1) / 4) return nullptr;
    char* result = static_cast<char*>(std::calloc(groups * 4 + 1, 1));
    if (!result) return nullptr;
    char* table = static_cast<char*>(std::malloc(65));
    if (!table) {
        std::free(result);
        return nullptr;
    }
    std::memcpy(table, Symbols(), 65);

    const unsigned char* in = static_cast<const unsigned char*>(data);
    char* out = result;
    for (size_t i = 0; i < length; i += 3) {
        size_t left = length - i;
        unsigned b0 = in[i];
        unsigned b1 = left > 1 ? in[i + 1] : 0;
        unsigned b2 = left > 2 ? in[i + 2] : 0;
        *out++ = table[b0 >> 2];
        *out++ = table[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = left > 1 ? table[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        *out++ = left > 2 ? table[b2 & 63] : '=';
    }
    std::free(table);
    return result;
}
