#include "comms/widgets/record_pool.h"

#include <cstring>
#include <new>

namespace comms {

bool RecordPool32::Reserve(int n) {
    if (n < capacity) return true;
    const long long needed = static_cast<long long>(n) / kPageRecords + 1;
    if (needed * kPageRecords > 0x7FFFFFFF) return false;
    const int wanted = static_cast<int>(needed);
    if (wanted >= pageTableSize) {
        const int size = wanted + 1 > pageTableSize + kPageTableStep ? wanted + 1 : pageTableSize + kPageTableStep;
        auto** table = new (std::nothrow) uint8_t*[size];
        if (!table) return false;
        std::memset(table, 0, sizeof(uint8_t*) * size);
        if (pages) std::memcpy(table, pages, sizeof(uint8_t*) * pageTableSize);
        delete[] pages;
        pages = table;
        pageTableSize = size;
    }
    for (int page = capacity / kPageRecords; page < wanted; ++page) {
        if (pages[page]) continue;
        pages[page] = new (std::nothrow) uint8_t[kPageRecords * kRecordSize];
        if (!pages[page]) {
            // Keep the whole pages made so far.
            capacity = page * kPageRecords;
            return false;
        }
    }
    capacity = wanted * kPageRecords;
    return true;
}

int RecordPool32::Add(const void* record) {
    if (count == 0x7FFFFFFF || !Reserve(count + 1)) return -1;
    std::memcpy(pages[count / kPageRecords] + (count % kPageRecords) * kRecordSize, record, kRecordSize);
    return count++;
}

uint8_t* RecordPool32::At(int n) {
    if (n < 0) return nullptr;
    if (n >= count) {
        const uint8_t blank[kRecordSize] = {};
        for (int i = count; i <= n; ++i)
            if (Add(blank) < 0) return nullptr;
    }
    return pages[n / kPageRecords] + (n % kPageRecords) * kRecordSize;
}

void RecordPool32::DeleteAll() {
    for (int i = 0; i < pageTableSize; ++i) delete[] pages[i];
    delete[] pages;
    pages = nullptr;
    count = capacity = pageTableSize = 0;
}

RecordPool32& GetRecordPool32() {
    static RecordPool32 pool;
    return pool;
}

}  // namespace comms
