"""The C++ work runs without the GIL: another Python thread keeps running meanwhile."""

import threading
import time

import bootrom


def ticks_while(work):
    """How often a Python thread ticked while `work` ran, and work's result."""
    ticks, ticking, done = [], threading.Event(), threading.Event()

    def ticker():
        while not done.is_set():
            ticks.append(time.monotonic())
            ticking.set()
            time.sleep(0.001)

    thread = threading.Thread(target=ticker)
    thread.start()
    assert ticking.wait(30), "the ticker never ran"
    start = time.monotonic()
    result = work()
    end = time.monotonic()
    done.set()
    thread.join()
    return sum(start < t < end for t in ticks), end - start, result


def test_python_threads_run_while_the_classifier_works(corpus):
    text = corpus("field", 200000, 9).read_bytes()
    for work in (lambda: bootrom.parse(text), lambda: bootrom.Console().feed(text)):
        ticks, seconds, records = ticks_while(work)
        assert records
        # Holding the GIL, the ticker could not tick once between start and end: a switch
        # waits for the call to return. Released, it ticks about once a millisecond.
        assert seconds > 0.05, "the work is long enough to tell"
        assert ticks >= 10, (ticks, seconds)


def test_threads_classifying_at_once_get_each_their_own_records(corpus):
    texts = [corpus("download", 4000, seed).read_bytes() for seed in (21, 22, 23, 24)]
    expected = [bootrom.parse(t) for t in texts]
    results = [None] * len(texts)

    def work(i):
        results[i] = bootrom.parse(texts[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(texts))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == expected
