// Preloaded into every 32-bit process of the emulated 32-bit Wine (scripts/wine32-env.sh puts
// it into the sysroot's /etc/ld.so.preload): gives every thread segment descriptors of its own.
//
// QEMU's user-mode emulation keeps one descriptor table (GDT) for the whole process, where
// Linux gives each thread its own thread-local entries. Wine puts each thread's TEB (%fs) into
// such an entry and glibc its thread data (%gs), and Wine loads both registers again on its
// way between Windows and Unix code: under QEMU a thread then gets the entry that the thread
// created last wrote, and a program with two running threads mixes their TEBs and their Wine
// server connections and crashes within seconds. Here:
//   - the free thread-local entries are taken at start, so that Wine finds none and gives each
//     thread's TEB an entry of the local table (LDT) instead, one per thread;
//   - every thread's glibc data gets an LDT entry of its own (the main thread here, the others
//     at their start), which Wine then saves and loads again;
//   - pthread_create runs with the glibc entry of the calling thread written back into the
//     thread-local table, as glibc derives the new thread's entry from %gs.
// Built without the C library's start files (gcc -m32 -nostdlib, against the sysroot's libc).

#define RTLD_NEXT ((void*)-1l)
#define LDT_FIRST 16  // Wine keeps entries from 512 on when %gs is in the LDT
#define LDT_LAST 511

typedef unsigned long pthread_t;
typedef void* (*start_routine)(void*);

extern void* dlsym(void* handle, const char* name);
extern void* malloc(__SIZE_TYPE__ size);
extern void free(void* p);

struct user_desc {
    unsigned int entry_number, base_addr, limit;
    unsigned int seg_32bit : 1, contents : 2, read_exec_only : 1, limit_in_pages : 1,
        seg_not_present : 1, useable : 1;
};

enum { SYS_modify_ldt = 123, SYS_set_thread_area = 243 };

static int syscall3(int number, int a, int b, int c) {
    int result;
    __asm__ volatile("int $0x80" : "=a"(result) : "0"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

// A flat 4 GB data segment at base.
static struct user_desc flat(unsigned entry, unsigned base) {
    struct user_desc d = {entry, base, 0xfffff, 1, 0, 0, 1, 0, 1};
    return d;
}

static unsigned short gs_selector(void) {
    unsigned short s;
    __asm__ volatile("movw %%gs, %0" : "=r"(s));
    return s;
}
static void load_gs(unsigned short s) { __asm__ volatile("movw %0, %%gs" ::"r"(s)); }
// glibc's thread control block starts with a pointer to itself: the base of %gs.
static unsigned gs_base(void) {
    unsigned base;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(base));
    return base;
}

static unsigned glibc_entry;  // glibc's thread-local entry, from the main thread's %gs
static int next_ldt_entry = LDT_FIRST;
static volatile int create_lock;

static void own_gs(void) {
    const int entry = __atomic_fetch_add(&next_ldt_entry, 1, __ATOMIC_SEQ_CST);
    if (entry > LDT_LAST) return;
    struct user_desc d = flat((unsigned)entry, gs_base());
    if (syscall3(SYS_modify_ldt, 1, (int)&d, sizeof d) != 0) return;
    load_gs((unsigned short)((entry << 3) | 7));
}

__attribute__((constructor)) static void preload(void) {
    glibc_entry = gs_selector() >> 3;
    for (int i = 0; i < 3; ++i) {
        struct user_desc d = flat(-1u, 0);
        if (syscall3(SYS_set_thread_area, (int)&d, 0, 0) < 0) break;
    }
    own_gs();
}

struct start {
    start_routine routine;
    void* arg;
};

static void* thread_start(void* p) {
    const struct start s = *(struct start*)p;
    free(p);
    own_gs();
    return s.routine(s.arg);
}

int pthread_create(pthread_t* thread, const void* attr, start_routine routine, void* arg) {
    static int (*next)(pthread_t*, const void*, start_routine, void*);
    if (!next)
        next = (int (*)(pthread_t*, const void*, start_routine, void*))dlsym(RTLD_NEXT,
                                                                             "pthread_create");
    struct start* s = malloc(sizeof *s);
    if (!s) return 11;  // EAGAIN
    s->routine = routine;
    s->arg = arg;
    while (__atomic_exchange_n(&create_lock, 1, __ATOMIC_ACQUIRE)) {
    }
    const unsigned short own = gs_selector();
    struct user_desc d = flat(glibc_entry, gs_base());
    syscall3(SYS_set_thread_area, (int)&d, 0, 0);
    load_gs((unsigned short)((glibc_entry << 3) | 3));
    const int result = next(thread, attr, thread_start, s);
    load_gs(own);
    __atomic_store_n(&create_lock, 0, __ATOMIC_RELEASE);
    if (result != 0) free(s);
    return result;
}
