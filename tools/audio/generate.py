"""Generates every module and effect of the game, with the manifest, into one folder."""

import concurrent.futures
import os

import score
import sfx
import staging


def generate(data_dir, out_dir, jobs=4):
    """Writes everything; returns a sorted list of error texts, empty on success."""
    scores = staging.scores(data_dir)
    recipes = staging.recipes(data_dir)
    for sub in ("music", "sfx"):
        os.makedirs(os.path.join(out_dir, sub), exist_ok=True)
    work = [(score.make_file, s, os.path.join(out_dir, staging.module_file(s))) for s in scores]
    work += [(sfx.make_file, r, os.path.join(out_dir, staging.effect_file(r))) for r in recipes]
    errors = []
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        futures = {pool.submit(f, source, target): source for f, source, target in work}
        for future in concurrent.futures.as_completed(futures):
            try:
                future.result()
            except (OSError, ValueError, score.ScoreError, sfx.RecipeError) as error:
                errors.append("%s: %s" % (futures[future], error))
    try:
        with open(os.path.join(out_dir, staging.MANIFEST), "w", encoding="utf-8",
                  newline="\n") as f:
            f.write(staging.manifest(scores, recipes))
    except (OSError, sfx.RecipeError) as error:
        errors.append("manifest: %s" % error)
    return sorted(errors)
