// placeholder until the first foundation module lands
