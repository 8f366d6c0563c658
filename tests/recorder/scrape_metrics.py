#!/usr/bin/env python3
"""Scrapes a metrics endpoint on loopback and parses it with prometheus_client's parser.

Usage: scrape_metrics.py URL
Prints one JSON object: the response's content type and every sample with its family's
type. Exits 1 when the request fails, 2 when the text does not parse.
"""
import json
import sys
import urllib.request

from prometheus_client.parser import text_string_to_metric_families


def main():
    url = sys.argv[1]
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            content_type = response.headers.get("Content-Type", "")
            text = response.read().decode("utf-8")
    except OSError as error:
        print(json.dumps({"error": str(error)}))
        return 1
    samples = []
    try:
        for family in text_string_to_metric_families(text):
            for sample in family.samples:
                samples.append({"family": family.name, "type": family.type,
                                "name": sample.name, "labels": sample.labels,
                                "value": sample.value})
    except ValueError as error:
        print(json.dumps({"error": "unparsable: " + str(error), "text": text}))
        return 2
    print(json.dumps({"contentType": content_type, "samples": samples, "text": text}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
