#pragma once
// The fixed table of task slots a conversion page owns. Slots are handed out
// in order and never reused; removing a task only empties its source path.
// Adds beyond the table's size are refused with a message so that the table
// stays intact.

#include <array>
#include <memory>

namespace batch {

inline constexpr int kTaskSlots = 4095;
// A folder listing feeds the same table, so it holds as many names.
inline constexpr int kMaxFolderNames = kTaskSlots;

// Task: a copyable struct with a QString sourcePath; empty marks an empty slot.
template <class Task> class TaskTable {
public:
    static constexpr int kSlots = kTaskSlots;

    TaskTable() : slots_(std::make_unique<std::array<Task, kSlots>>()) {}

    void Clear() {
        for (Task& t : *slots_)
            t = Task();
        count_ = 0;
    }
    int SlotCount() const { return count_; }
    int FreeSlots() const { return kSlots - count_; }
    // Appends at the slot count; false when the table is full.
    bool Append(const Task& task) {
        if (count_ >= kSlots)
            return false;
        (*slots_)[count_++] = task;
        return true;
    }
    void Remove(int slot) {
        if (slot >= 0 && slot < count_)
            (*slots_)[slot].sourcePath.clear();
    }
    const Task& operator[](int slot) const { return (*slots_)[slot]; }
    Task& operator[](int slot) { return (*slots_)[slot]; }

private:
    std::unique_ptr<std::array<Task, kSlots>> slots_;
    int count_ = 0;
};

// Tells the user the task list cannot take the add; free is the number of
// slots still open.
void ShowTableFull(int free);

} // namespace batch
