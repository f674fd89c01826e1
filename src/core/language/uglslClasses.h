// The elements of the language database: named, described entries (struct members, constants, built-in
// variables, parameters), the owning child list that overloads, functions and types build on, and the
// word list of keywords.
#pragma once

#include "core/language/uUtils.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TglslStrings;

// Shader stages: 0 vertex, 1 fragment, 2 geometry; 255 stands for no stage.
using TShaderStage = std::uint8_t;
constexpr TShaderStage ssVertex = 0;
constexpr TShaderStage ssFragment = 1;
constexpr TShaderStage ssGeometry = 2;
constexpr TShaderStage ssNone = 255;

// A set of stages as bits (bit 0 vertex, bit 1 fragment, bit 2 geometry).
using TShaderStages = std::uint8_t;
constexpr TShaderStages AllShaderStages = 7;
inline bool HasStage(TShaderStages stages, TShaderStage stage)
{
    return stage < 8 && (stages & (1u << stage)) != 0;
}

enum class TglslQualifier : std::uint8_t { In = 0, Out = 1, InOut = 2 };
// "in", "out", and "inout" for any other value.
const char* QualifierWord(TglslQualifier qualifier);

class TglslBasicObj {
public:
    virtual ~TglslBasicObj() = default;

    std::int32_t DescriptionNumber = -1;
    std::string Name;

    virtual void ReadFromStream(TStream& stream);
    virtual void WriteToStream(TStream& stream) const;
    void Assign(const TglslBasicObj* source);

protected:
    // " - " and the description text, or nothing when the element has none.
    std::string DescriptionSuffix(const TglslStrings& strings) const;
};

// A typed name; also a member of a struct type.
class TglslStructVar : public TglslBasicObj {
public:
    std::string TypeName = "void";

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    void Assign(const TglslStructVar* source);
    std::string DisplayText(const TglslStrings& strings) const;
};

class TglslConstant : public TglslStructVar {
public:
    TglslConstant() { TypeName = "int"; }

    double Value = 0;

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    std::string DisplayText() const;
};

class TglslVariable : public TglslStructVar {
public:
    TShaderStages Stages = AllShaderStages;
    TglslQualifier Qualifier = TglslQualifier::In;
    bool Uniform = false;
    bool IsArray = false;
    std::string ArraySize = "void";

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    std::string DisplayText(const TglslStrings& strings) const;
};

class TglslParameter : public TglslStructVar {
public:
    TglslQualifier Qualifier = TglslQualifier::In;
    bool Optional = false;

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    void Assign(const TglslParameter* source);
    std::string DisplayText() const;
};

// An ordered list that owns its elements; the shape of the database's lists and of child lists.
template <class T> class TglslObjectlist {
public:
    TglslObjectlist() = default;
    TglslObjectlist(const TglslObjectlist&) = delete;
    TglslObjectlist& operator=(const TglslObjectlist&) = delete;
    TglslObjectlist(TglslObjectlist&&) noexcept = default;
    TglslObjectlist& operator=(TglslObjectlist&&) noexcept = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    T* Item(int index) const
    {
        CheckIndex(index, "Item");
        return m_items[static_cast<std::size_t>(index)].get();
    }
    T* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    // The first element whose name equals `name` exactly, or nullptr.
    T* Find(std::string_view name) const
    {
        for (const auto& item : m_items)
            if (item->Name == name)
                return item.get();
        return nullptr;
    }
    int IndexOf(const T* element) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == element)
                return static_cast<int>(i);
        return -1;
    }

    int Add(std::unique_ptr<T> element)
    {
        m_items.push_back(std::move(element));
        return Count() - 1;
    }
    T* AddNew()
    {
        Add(std::make_unique<T>());
        return Last();
    }
    void Insert(int index, std::unique_ptr<T> element)
    {
        if (index < 0 || index > Count())
            CheckIndex(index, "Insert");
        m_items.insert(m_items.begin() + index, std::move(element));
    }
    // Destroys the element; returns its former index, or -1 when the list does not hold it.
    int Remove(const T* element)
    {
        const int index = IndexOf(element);
        if (index >= 0)
            Delete(index);
        return index;
    }
    void Delete(int index)
    {
        CheckIndex(index, "Delete");
        m_items.erase(m_items.begin() + index);
    }
    void Clear() { m_items.clear(); }

    void Sort()
    {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const auto& a, const auto& b) { return NameLess(a->Name, b->Name); });
    }

    void ReadFromStream(TStream& stream)
    {
        const std::int32_t count = ReadInt(stream);
        for (std::int32_t i = 0; i < count; ++i)
            AddNew()->ReadFromStream(stream);
    }
    void WriteToStream(TStream& stream) const
    {
        WriteInt(Count(), stream);
        for (const auto& item : m_items)
            item->WriteToStream(stream);
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void CheckIndex(int index, const char* operation) const
    {
        if (index < 0 || index >= Count())
            throw EShadeforge(std::string("TglslObjectlist.") + operation + " - index out of bounds (" +
                              std::to_string(index) + ")");
    }

    std::vector<std::unique_ptr<T>> m_items;
};

// An element that owns a list of child elements of one class.
template <class T> class TglslBasicObjList : public TglslBasicObj {
public:
    TglslObjectlist<T> Items;

    int Count() const { return Items.Count(); }
    T* Item(int index) const { return Items.Item(index); }

    void ReadFromStream(TStream& stream) override
    {
        TglslBasicObj::ReadFromStream(stream);
        Items.ReadFromStream(stream);
    }
    void WriteToStream(TStream& stream) const override
    {
        TglslBasicObj::WriteToStream(stream);
        Items.WriteToStream(stream);
    }
};

// A list of words, one per line, stored as one text block (each word followed by CR LF).
class TglslStringList {
public:
    std::vector<std::string> Words;

    int Count() const { return static_cast<int>(Words.size()); }
    int IndexOf(std::string_view word) const;
    // Sorts without regard to case.
    void Sort();
    void SaveToStream(TStream& stream) const;
    // Replaces the contents; a block longer than the data left raises EEndOfStream.
    void LoadFromStream(TStream& stream);
};
